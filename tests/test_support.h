// Shared by the native tests: a fresh program and a fresh fake operating system for every test, and a game
// laid out in the fake's memory the way the game value map reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gameaccess/game_client.h"
#include "gamesim/scenario.h"
#include "overlay/frame_routine.h"
#include "tests/fake/os.h"

// Every statistic as the game stores it (a float), plus the marker, the clock and whether a target exists.
struct GameScenario {
    float lifeSteal = 10, targetArmour = 50, targetStatAt20 = 30, targetStatAt10 = 60, marker = 0.5f;
    float targetHealth = 800, targetMaxHealth = 1500, targetStatAt28 = 0, attackDamage = 100;
    float armourPenFlat = 0, armourPenPercent = 0, ownMaxHealth = 1000, critChance = 25;
    float clockSeconds = 754;
    bool targetPresent = true;
};

inline constexpr win::DWORD gamePid = 1234;
inline constexpr uint32_t gameBase = 0x00400000;

// The same values as the simulated game's scenario text gives them.
GameScenario gameScenarioOf(const gamesim::Scenario& s);

// What the attach finds for the game installGame lays out with its default id and base.
GameAttachment installedGameAttachment();

// Adds the game process (image and module "League of Legends.exe" at `base`, its image's first bytes "MZ"),
// its window (owned by the process), and the objects.
void installGame(const GameScenario& scenario, uint32_t base = gameBase, win::DWORD pid = gamePid);

// Gives every module-level record of the program its start state, and the fake a fresh world.
void resetProgramState();

// The device and font as the renderer leaves them, inside an open scene, so that a refresh's text draws are
// kept the way a frame keeps them. Clears the call log.
void openScene();

// A WM_QUIT at the end of the fake's queue: a message loop under test ends once it has taken what is before
// it, where an empty queue would block for ever.
void queueQuit();

// Presses "初始化" on the main window, whose message loop then ends at once: the overlay is the active window
// and the render thread was started with the frame routine it gives back in `frame`.
void attachFromTheButton(FrameRoutine& frame);

// Runs `work`: the exit code when it ended the process, nothing when it returned.
std::optional<win::UINT> exitCodeOf(const std::function<void()>& work);

// A handle as the fake's call log writes it.
std::string handleText(const void* handle);

namespace fake {
// How a failed check shows an activation.
void PrintTo(const Activation& activation, std::ostream* out);
} // namespace fake

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { resetProgramState(); }
    fake::Os& os() { return fake::os(); }
};

// Whether the render thread has asked the UI thread for the device's work, and not yet had it back.
bool uiThreadHasDevice();
