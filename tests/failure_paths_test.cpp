// What the program does when Windows refuses it a class, a window, the device or a drawing resource.
#include <algorithm>
#include <set>
#include <vector>

#include "app/attach.h"
#include "app/main_window.h"
#include "app/refresh_cycle.h"
#include "figures/game_values.h"
#include "overlay/device_handoff.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_messages.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "overlay/turn_pace.h"
#include "tests/test_support.h"

namespace {

class FailurePathsTest : public ProgramTest {
  protected:
    void attachTheGame() {
        installGame(GameScenario{});
        gameAttachment = installedGameAttachment();
    }
    // The lines of the last presented frame.
    size_t linesShown() { return os().device.screen.size(); }
};

// No class or no window: the calls that follow get a null window and fail without effect, the device cannot
// be created without a window, and so there are no drawing resources and no render thread.
TEST_F(FailurePathsTest, OverlayWithoutItsClassOrWindowHasNoDeviceAndNoRenderThread) {
    for (const char* refused : {"RegisterClassExW", "CreateWindowExW"}) {
        resetProgramState();
        os().failures[refused] = {0};
        win::HWND created = reinterpret_cast<win::HWND>(0x77);
        EXPECT_EQ(createOverlay(800, 600, refreshNoTalent, &created), nullptr) << refused;
        EXPECT_EQ(created, nullptr) << refused;
        EXPECT_TRUE(os().windows.empty()) << refused;
        EXPECT_EQ(os().countCalls("IDirect3D9_CreateDevice"), 1u) << refused;
        EXPECT_EQ(overlayDevice, nullptr) << refused;
        EXPECT_EQ(os().countCalls("D3DX"), 0u) << refused;
        EXPECT_TRUE(os().threads.empty()) << refused;
    }
}

TEST_F(FailurePathsTest, MainWindowWithoutItsClassOrWindowShowsNothing) {
    for (const char* refused : {"RegisterClassExW", "CreateWindowExW"}) {
        resetProgramState();
        os().failures[refused] = {1};
        EXPECT_EQ(createMainWindow(), nullptr) << refused;
        EXPECT_EQ(mainWindow, nullptr) << refused;
        // A control needs a parent window; none is created.
        EXPECT_TRUE(os().windows.empty()) << refused;
        EXPECT_EQ(talentRadios.maxHealthBonus, nullptr) << refused;
    }
}

// Mended: a program whose main window was refused ends with -1 rather than waiting unseen for ever.
TEST_F(FailurePathsTest, ProgramWithoutItsMainWindowEndsAtOnce) {
    for (const char* refused : {"RegisterClassExW", "CreateWindowExW"}) {
        resetProgramState();
        os().failures[refused] = {1};
        EXPECT_EQ(runProgram(), -1) << refused;
        EXPECT_EQ(os().countCalls("GetMessageW"), 0u) << refused;
    }
}

// Each drawing resource refused in turn. The device and the render thread are still there; frames draw what
// they can (the four lines while the font exists), and the repair of a lost device skips what is null.
TEST_F(FailurePathsTest, EachDrawingResourceFailingInTurn) {
    // The records the resources are kept in, in this order.
    const auto kept = [] {
        return std::vector<void*>{overlayLine, overlayFont, overlaySprite, whitePanelTexture,
                                  darkPanelTexture};
    };
    struct Row {
        const char* creation;
        size_t nth;
        bool fontMissing;
        size_t record; // in kept()
    } rows[] = {
        {"D3DXCreateLine", 1, false, 0},
        {"D3DXCreateFontW", 1, true, 1},
        {"D3DXCreateSprite", 1, false, 2},
        {"D3DXCreateTextureFromFileInMemory", 1, false, 3},
        {"D3DXCreateTextureFromFileInMemory", 2, false, 4},
    };
    // What each record holds when nothing fails: five objects, each its own.
    attachTheGame();
    win::HWND window = nullptr;
    ASSERT_NE(createOverlay(800, 600, refreshNoTalent, &window), nullptr);
    const std::vector<void*> whole = kept();
    ASSERT_EQ(std::set<void*>(whole.begin(), whole.end()).size(), whole.size());
    ASSERT_EQ(std::count(whole.begin(), whole.end(), nullptr), 0);
    for (const Row& row : rows) {
        const std::string name = row.creation + std::string(" #") + std::to_string(row.nth);
        resetProgramState();
        attachTheGame();
        os().failures[row.creation] = {row.nth};
        win::HWND created = nullptr;
        ASSERT_NE(createOverlay(800, 600, refreshNoTalent, &created), nullptr) << name;
        // The refused one stays null, and every other is in its own record.
        std::vector<void*> expected = whole;
        expected[row.record] = nullptr;
        EXPECT_EQ(kept(), expected) << name;
        EXPECT_EQ(os().threads.size(), 1u) << name;

        const size_t lines = row.fontMissing ? 0u : 4u;
        RenderTurns turns;
        os().device.script = {{"Present", 2, fake::DeviceState::Lost}};
        renderTurn(refreshNoTalent, turns);
        EXPECT_EQ(linesShown(), lines) << name;
        renderTurn(refreshNoTalent, turns); // lost
        ASSERT_TRUE(uiThreadHasDevice()) << name;
        os().device.state = fake::DeviceState::NotReset;
        EXPECT_NO_THROW(serveDeviceRequest()) << name;
        EXPECT_FALSE(uiThreadHasDevice()) << name;
        const size_t presents = os().device.presents;
        renderTurn(refreshNoTalent, turns);
        EXPECT_EQ(os().device.presents, presents + 1) << name;
        EXPECT_EQ(linesShown(), lines) << name;
    }
}

} // namespace
