// The game exiting, or closing only its window, between any two of the program's calls: one row for each
// place where that changes what the program finds, shows or does.
#include <optional>
#include <string>
#include <vector>

#include "app/attach.h"
#include "app/main_window.h"
#include "app/refresh_cycle.h"
#include "figures/clock_lines.h"
#include "figures/game_values.h"
#include "overlay/overlay_window.h"
#include "tests/test_support.h"

namespace {

class GameExitTest : public ProgramTest {};

// Every statistic non-zero, so that a reading the game took with it shows as 0.
GameScenario everyStatisticSet() {
    GameScenario s;
    s.targetStatAt28 = 325, s.armourPenFlat = 10, s.armourPenPercent = 35;
    return s;
}

// What a refresh took from the game's memory, in the order it reads it: the clock (as its line), then each
// statistic.
std::vector<std::string> readings() {
    const GameValues& v = gameValues;
    std::vector<std::string> taken = {v.clockLine};
    const auto d = [](auto value) { return static_cast<double>(value); };
    for (double value :
         {d(v.lifeStealPercent), d(v.targetArmour), d(v.targetStatAt20), d(v.targetStatAt10),
          d(v.markerValue), d(v.targetHealth), d(v.targetMaxHealth), d(v.targetStatAt28), d(v.attackDamage),
          d(v.armourPenFlat), d(v.armourPenPercent), d(v.ownMaxHealth), d(v.critChancePercent)})
        taken.push_back(std::to_string(value));
    return taken;
}

// The game exiting takes its process and its window; a game may also close its window and go on.
enum class Gone { Game, Window };

TEST_F(GameExitTest, EachPlaceWhereTheGameGoingChangesTheOutcome) {
    // What each reading is with the game there, and with nothing read.
    installGame(everyStatisticSet());
    gameAttachment = installedGameAttachment();
    openScene();
    refreshMaxHealthBonus();
    const std::vector<std::string> intact = readings();
    std::vector<std::string> zeros(intact.size(), std::to_string(0.0));
    zeros[0] = clockLineText(0.0f);
    for (size_t i = 0; i < intact.size(); ++i)
        ASSERT_NE(intact[i], zeros[i]) << "reading " << i;

    const struct Row {
        const char* place;
        // The game goes just before this call, counted from the program's start.
        const char* call;
        size_t nth;
        Gone gone;
        bool attached; // the attach went through: it found the game whole and read it once
        bool processFound, windowFound, moduleFound;
        int32_t width, height; // of the overlay
        bool firstRefreshEnds; // before it reads anything
        size_t readingsKept;   // of the first refresh, counted in the order read; the rest are 0
    } rows[] = {
        {"at the attach's game check", "CreateToolhelp32Snapshot", 1, Gone::Game, false, false, false, false,
         0, 0, false, 0},
        // Found in part, or not read once: a box and no overlay, as at the game check.
        {"between the game check and the process lookup", "CreateToolhelp32Snapshot", 2, Gone::Game, false,
         false, false, false, 0, 0, false, 0},
        {"between the process and the window lookups", "FindWindowExA", 1, Gone::Game, false, false, false,
         false, 0, 0, false, 0},
        {"its window alone, before the window lookup", "FindWindowExA", 1, Gone::Window, false, false, false,
         false, 0, 0, false, 0},
        {"between the window and the module lookups", "CreateToolhelp32Snapshot", 3, Gone::Game, false, false,
         false, false, 0, 0, false, 0},
        {"between the module lookup and the read check", "OpenProcess", 1, Gone::Game, false, false, false,
         false, 0, 0, false, 0},
        // No client area to lie over: the box that asks for another press, never an overlay of 0 x 0.
        {"between the read check and the measuring", "GetClientRect", 1, Gone::Game, false, false, false,
         false, 0, 0, false, 0},
        {"between the client area and its place on the screen", "ClientToScreen", 1, Gone::Game, false, false,
         false, false, 0, 0, false, 0},
        {"its window alone, between the client area and its place on the screen", "ClientToScreen", 1,
         Gone::Window, false, false, false, false, 0, 0, false, 0},
        {"at the refresh's game check", "CreateToolhelp32Snapshot", 4, Gone::Game, true, true, true, true,
         1280, 720, true, 0},
        {"between the refresh's game check and the clock read", "OpenProcess", 2, Gone::Game, true, true,
         true, true, 1280, 720, false, 0},
        // The attach's first read is the first.
        {"with the clock's handle open", "ReadProcessMemory", 2, Gone::Game, true, true, true, true, 1280,
         720, false, 0},
        {"before the marker's module lookup", "CreateToolhelp32Snapshot", 5, Gone::Game, true, true, true,
         true, 1280, 720, false, 5},
        // 55 reads before it: the clock, and eleven chains of 4 or 5 reads and the marker's of 6; and the
        // attach's read check before those.
        {"before the critical chance is read", "OpenProcess", 57, Gone::Game, true, true, true, true, 1280,
         720, false, 13},
    };
    for (const Row& row : rows) {
        const std::string place = row.place;
        resetProgramState();
        installGame(everyStatisticSet());
        createMainWindow(); // its talent radio boxes, "砍倒" checked
        const win::HWND game = os().topLevelWindows.front().handle;
        os().worldChanges = {{row.call, row.nth, [&](fake::Os& world) {
                                  if (row.gone == Gone::Game) world.endProcess(gamePid);
                                  world.removeTopLevelWindow(game);
                              }}};
        queueQuit(); // leaves the overlay's message loop
        attachToGame();

        EXPECT_EQ(os().messageBoxes.size(), row.attached ? 0u : 1u) << place;
        EXPECT_EQ(attachedToGame, row.attached) << place;
        EXPECT_TRUE(os().openHandles.empty()) << place;
        if (!row.attached) {
            EXPECT_TRUE(os().threads.empty()) << place;
            continue;
        }
        EXPECT_EQ(gameAttachment.gameProcessId, row.processFound ? gamePid : 0u) << place;
        EXPECT_EQ(gameAttachment.gameWindow, row.windowFound ? game : nullptr) << place;
        EXPECT_EQ(gameAttachment.gameModuleBase, row.moduleFound ? gameBase : 0u) << place;
        EXPECT_EQ(overlayWidth, row.width) << place;
        EXPECT_EQ(overlayHeight, row.height) << place;
        const fake::CreatedWindow* overlay = os().windowWithTitle(u"VORUZA");
        ASSERT_NE(overlay, nullptr) << place;
        EXPECT_EQ(overlay->width, row.width) << place;
        EXPECT_EQ(overlay->height, row.height) << place;

        // The render thread's refreshes.
        ASSERT_EQ(os().threads.size(), 1u) << place;
        const auto refresh = reinterpret_cast<FrameRoutine>(os().threads[0].parameter);
        openScene();
        const size_t attachReads = os().memoryReads; // the attach's first read
        const std::optional<win::UINT> first = exitCodeOf(refresh);
        if (row.firstRefreshEnds) {
            EXPECT_EQ(first, std::optional<win::UINT>(0)) << place;
            EXPECT_EQ(os().memoryReads, attachReads) << place;
            EXPECT_TRUE(os().textDraws.empty()) << place;
            continue;
        }
        EXPECT_EQ(first, std::nullopt) << place;
        EXPECT_TRUE(os().openHandles.empty()) << place;
        std::vector<std::string> expected = zeros;
        std::copy_n(intact.begin(), row.readingsKept, expected.begin());
        EXPECT_EQ(readings(), expected) << place;
        EXPECT_EQ(os().textDraws.size(), 4u) << place;
        // The next refresh ends the program once the game has gone, and only then.
        const std::optional<win::UINT> second = exitCodeOf(refresh);
        EXPECT_EQ(second, row.gone == Gone::Game ? std::optional<win::UINT>(0) : std::nullopt) << place;
    }
}

} // namespace
