// When the lines cannot show, the player is told why, once, at the right moment: a game in exclusive
// fullscreen (told when the player leaves it), no Direct3D device at the attach (told at once, and the button
// works again), and a device the driver broke (made anew, or told once). After a real attach the render
// thread's turns run on a thread of their own, and the UI thread's loop takes what waits for it after each.
#include <optional>
#include <string>
#include <vector>

#include "app/attach.h"
#include "app/main_window.h"
#include "overlay/device_handoff.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_messages.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "overlay/turn_pace.h"
#include "overlay/unseen_lines.h"
#include "tests/render_thread.h"
#include "tests/test_support.h"

namespace {

constexpr win::DWORD otherPid = 777;
// A Reset that keeps failing while the device waits for one (Reset's own answer for too little memory).
constexpr win::HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<win::HRESULT>(0x8876017Cu);

const std::u16string fullscreenAdvice = u"游戏正以全屏（独占）模式运行，叠加层无法显示在游戏上面。请在游戏的"
                                        u"视频设置里把窗口模式改为“无边框”或“窗口”。";

std::u16string noDeviceAdvice(const char16_t* code) {
    return u"无法创建 Direct3D 9 设备（错误 " + std::u16string(code) +
           u"），叠加层无法显示。请更新显卡驱动；通过远程桌面运行时无法使用。";
}

class UnseenLinesTest : public ProgramTest {
  protected:
    // The game in front of another program's window and the main window.
    void installWorld() {
        installGame(GameScenario{});
        game = os().topLevelWindows.front().handle;
        other =
            os().addTopLevelWindow("Chrome_WidgetWin_1", "A browser", win::RECT{0, 0, 1280, 1024}, otherPid);
        createMainWindow();
    }
    // "初始化" pressed; its message loop ends at once. Whether the render thread was started.
    bool press() {
        const size_t threads = os().threads.size();
        queueQuit();
        mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID | (win::WPARAM{win::BN_CLICKED} << 16),
                       0);
        os().messageQueue.clear(); // a quit the loop did not take, when no loop ran
        if (os().threads.size() == threads) return false;
        frame = reinterpret_cast<FrameRoutine>(os().threads.back().parameter);
        render.run([] { renderLoop(nullptr); });
        return true;
    }
    // Attached, with the game in front and its lines drawn.
    void attach() {
        installWorld();
        ASSERT_TRUE(press());
        os().bringForward(game);
        ASSERT_FALSE(turn());
        ASSERT_EQ(os().screenTexts().size(), 4u);
    }
    // A turn of the render thread, then the UI thread's loop with what waits for it.
    std::optional<win::UINT> turn() {
        const std::optional<win::UINT> ended = render.run([this] { renderTurn(frame, turns); });
        queueQuit();
        runMessageLoop();
        return ended;
    }
    void turns_(size_t n) {
        for (size_t i = 0; i < n; ++i)
            ASSERT_FALSE(turn()) << "turn " << i;
    }
    // The boxes with `text`, each checked as every advice box must be: caption "提示", owned by the main
    // window, no timeout, shown on the UI thread.
    size_t boxes(const std::u16string& text) {
        size_t n = 0;
        for (const fake::MessageBoxShown& box : os().messageBoxes) {
            if (box.text != text) continue;
            ++n;
            EXPECT_EQ(box.caption, u"提示");
            EXPECT_EQ(box.owner, mainWindow);
            EXPECT_EQ(box.timeoutMs, fake::NO_TIMEOUT);
            EXPECT_EQ(box.thread, std::this_thread::get_id());
        }
        return n;
    }
    // The game exits: the next turn ends the program with 0.
    void gameEndsTheProgram() {
        os().endProcess(gamePid);
        os().removeTopLevelWindow(game);
        EXPECT_EQ(turn(), std::optional<win::UINT>(0));
    }
    bool linesShown() { return os().screenTexts().size() == 4u; }
    size_t enabledRadios(const win::HWND (&radios)[3]) {
        size_t n = 0;
        for (win::HWND radio : radios)
            n += os().window(radio)->enabled;
        return n;
    }

    RenderThread render;
    RenderTurns turns;
    FrameRoutine frame = nullptr;
    win::HWND game = nullptr, other = nullptr;
};

// What happens between two looks at the boxes.
enum class Act {
    Fullscreen, // the game takes exclusive fullscreen while in front: the overlay's device is lost
    Leave,      // the player goes to another program; the game leaves exclusive fullscreen
    BackToGame, // the game in front again, windowed
    LockScreen, // the secure desktop: the device lost, and no foreground window
    Unlock,     // back to the game, the device may be reset
    ModeChange, // a display mode change with the game in front: the device waits for a reset, and the
                // reset keeps failing for a while
    ResetWorks, // the reset succeeds again
    QueueFull,  // the overlay's queue refuses the next post of the advice request
    LongTurns,  // enough turns for the count, from the loss on
    ShortTurns, // one turn fewer
    Turn,       // one turn
};

// Each row starts from an attach with the lines drawn and the game in front, and ends with the game's exit.
// After each act: how many advice boxes the player has seen (one digit an act).
TEST_F(UnseenLinesTest, TheWindowModeAdviceComesOnceWhenThePlayerLeavesAGameInExclusiveFullscreen) {
    using enum Act;
    enum class Shell { Reports, Silent, Fails, Missing };
    struct Row {
        const char* what;
        Shell shell; // what SHQueryUserNotificationState says while the game holds exclusive fullscreen
        std::vector<Act> acts;
        const char* boxesSeen;
    } rows[] = {
        {"lost with the game in front, then the player leaves",
         Shell::Silent,
         {Fullscreen, LongTurns, Turn, Leave, Turn, Turn, BackToGame, Turn},
         "00001111"},
        {"the same where the shell's query fails",
         Shell::Fails,
         {Fullscreen, LongTurns, Leave, Turn},
         "0001"},
        {"the same where the shell lacks the query",
         Shell::Missing,
         {Fullscreen, LongTurns, Leave, Turn},
         "0001"},
        {"the shell reports exclusive fullscreen at the first lost turn",
         Shell::Reports,
         {Fullscreen, Turn, Turn, Turn, Leave, Turn},
         "000001"},
        {"lost on the lock screen",
         Shell::Silent,
         {LockScreen, LongTurns, LongTurns, Unlock, Turn, Leave, Turn},
         "0000000"},
        {"a mode change: not reset, for long, with the game in front",
         Shell::Silent,
         {ModeChange, LongTurns, LongTurns, ResetWorks, Turn, Leave, Turn},
         "0000000"},
        {"lost with the game in front for fewer turns than the count",
         Shell::Silent,
         {Fullscreen, ShortTurns, Leave, Turn, Turn},
         "00000"},
        {"the queue refuses the request once: asked again the next turn",
         Shell::Silent,
         {Fullscreen, LongTurns, QueueFull, Leave, Turn, Turn, Turn, BackToGame, Turn, Leave, Turn},
         "00000111111"},
        {"lost for long twice in one run",
         Shell::Silent,
         {Fullscreen, LongTurns, Leave, Turn, BackToGame, Turn, Fullscreen, LongTurns, Leave, Turn, Turn},
         "00011111111"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        turns = RenderTurns{};
        ASSERT_NO_FATAL_FAILURE(attach());
        if (row.shell == Shell::Silent)
            os().notificationState = std::optional<win::QUERY_USER_NOTIFICATION_STATE>{win::QUNS_BUSY};
        if (row.shell == Shell::Fails)
            os().notificationState = std::optional<win::QUERY_USER_NOTIFICATION_STATE>{};
        if (row.shell == Shell::Missing) os().absentFunctions.insert("SHQueryUserNotificationState");
        std::string seen;
        for (Act act : row.acts) {
            switch (act) {
            case Fullscreen:
                os().bringForward(game);
                os().holdExclusiveFullscreen(true);
                break;
            case Leave:
                os().bringForward(other);
                os().holdExclusiveFullscreen(false);
                break;
            case BackToGame:
            case Unlock:
                os().bringForward(game);
                if (os().device.state == fake::DeviceState::Lost)
                    os().device.state = fake::DeviceState::NotReset;
                break;
            case LockScreen:
                os().bringForward(nullptr);
                os().device.state = fake::DeviceState::Lost;
                break;
            case ModeChange:
                os().device.state = fake::DeviceState::NotReset;
                os().device.resetError = D3DERR_OUTOFVIDEOMEMORY;
                break;
            case ResetWorks:
                os().device.resetError = win::D3D_OK;
                break;
            case QueueFull:
                os().refusedPosts[WM_ADVISE_WINDOW_MODE] = 1;
                break;
            case LongTurns:
                ASSERT_NO_FATAL_FAILURE(turns_(EXCLUSIVE_FULLSCREEN_TURNS + 1));
                break;
            case ShortTurns:
                ASSERT_NO_FATAL_FAILURE(turns_(EXCLUSIVE_FULLSCREEN_TURNS));
                break;
            case Turn:
                ASSERT_FALSE(turn());
                break;
            }
            seen += std::to_string(boxes(fullscreenAdvice));
        }
        EXPECT_EQ(seen, row.boxesSeen);
        // Whatever was said, once the game is in front and windowed the repair brings the lines back.
        os().bringForward(game);
        os().holdExclusiveFullscreen(false);
        os().device.resetError = win::D3D_OK;
        ASSERT_NO_FATAL_FAILURE(turns_(2 * REQUEST_AGAIN_TURNS));
        EXPECT_TRUE(linesShown());
        EXPECT_EQ(os().messageBoxes.size(), boxes(fullscreenAdvice)) << "no other box";
        gameEndsTheProgram();
    }
}

// The count is of turns, not of time, and the shell's word is taken only during a counted turn: on the lock
// screen it says nothing about the game.
TEST_F(UnseenLinesTest, TheShellIsAskedOnlyInTurnsThatCount) {
    ASSERT_NO_FATAL_FAILURE(attach());
    os().bringForward(nullptr);
    os().holdExclusiveFullscreen(true); // the shell would report it
    const size_t from = os().calls.size();
    ASSERT_NO_FATAL_FAILURE(turns_(EXCLUSIVE_FULLSCREEN_TURNS + 1));
    EXPECT_EQ(os().countCalls("SHQueryUserNotificationState"), 0u);
    EXPECT_FALSE(unseenLines.exclusiveFullscreen);
    os().bringForward(game);
    ASSERT_FALSE(turn());
    EXPECT_TRUE(unseenLines.exclusiveFullscreen);
    EXPECT_GT(os().calls.size(), from);
    os().bringForward(other);
    ASSERT_FALSE(turn());
    EXPECT_EQ(boxes(fullscreenAdvice), 1u);
    gameEndsTheProgram();
}

// Each loss of the device is counted from its own first turn: a few short losses in one match (a display-mode
// change, a moment of another program's fullscreen) never add up to exclusive fullscreen. The watch's own
// turns, each loss numbered from 1, with the game in front throughout; then the player leaves.
TEST_F(UnseenLinesTest, LossesAreCountedEachOnItsOwn) {
    constexpr unsigned count = EXCLUSIVE_FULLSCREEN_TURNS, brief = EXCLUSIVE_FULLSCREEN_TURNS / 4;
    struct Row {
        const char* what;
        std::vector<unsigned> losses; // the lost turns of each
        bool told;
    } rows[] = {
        {"one loss as long as the count", {count}, true},
        {"five short losses, together longer than the count", {brief, brief, brief, brief, brief}, false},
        {"short losses, then one as long as the count", {brief, brief, count}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        installWorld();
        gameAttachment = installedGameAttachment();
        gameAttachment.gameWindow = game;
        os().notificationState = std::optional<win::QUERY_USER_NOTIFICATION_STATE>{win::QUNS_BUSY};
        os().bringForward(game);
        for (unsigned turns : row.losses) {
            unseenLines.latestCooperativeLevel = win::D3DERR_DEVICELOST;
            for (unsigned lostTurn = 1; lostTurn <= turns; ++lostTurn) {
                watchLostTurn(lostTurn);
                adviseWhenThePlayerLeft(mainWindow, InFront::Game);
            }
            unseenLines.latestCooperativeLevel = win::D3D_OK; // repaired: the lines show again
        }
        os().bringForward(other);
        // The request goes to whichever window of the program it is given; here the main window's.
        adviseWhenThePlayerLeft(mainWindow, InFront::Elsewhere);
        size_t requests = 0;
        for (const win::MSG& posted : os().messageQueue)
            requests += posted.message == WM_ADVISE_WINDOW_MODE;
        EXPECT_EQ(requests, row.told ? 1u : 0u);
    }
}

// No device at the attach: the box with CreateDevice's code (or the window-mode advice while a full-screen
// Direct3D application runs), no overlay, the radio boxes as before the press, the program not ended by the
// game; a later press tries again and attaches.
TEST_F(UnseenLinesTest, NoDeviceAtTheAttachGetsTheBoxAndALaterPressWorks) {
    struct Row {
        const char* what;
        win::HRESULT created; // what CreateDevice answers; D3D_OK for no Direct3D 9 runtime at all
        bool fullscreen;      // the shell reports a full-screen Direct3D application
        std::u16string text;
    } rows[] = {
        {"not available", win::D3DERR_NOTAVAILABLE, false, noDeviceAdvice(u"0x8876086A")},
        {"invalid call", win::D3DERR_INVALIDCALL, false, noDeviceAdvice(u"0x8876086C")},
        {"a driver's internal error", win::D3DERR_DRIVERINTERNALERROR, false, noDeviceAdvice(u"0x88760827")},
        {"no Direct3D 9 runtime", win::D3D_OK, false, noDeviceAdvice(u"0x8876086A")},
        {"a game in exclusive fullscreen", win::D3DERR_NOTAVAILABLE, true, fullscreenAdvice},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        turns = RenderTurns{};
        installWorld();
        if (row.created == win::D3D_OK)
            os().direct3dMissing = true;
        else
            os().createDeviceError = row.created;
        if (row.fullscreen)
            os().notificationState =
                std::optional<win::QUERY_USER_NOTIFICATION_STATE>{win::QUNS_RUNNING_D3D_FULL_SCREEN};
        const win::HWND radios[] = {talentRadios.maxHealthBonus, talentRadios.lowHealthBonus,
                                    talentRadios.noTalent};
        EXPECT_FALSE(press());
        ASSERT_EQ(os().messageBoxes.size(), 1u);
        EXPECT_EQ(boxes(row.text), 1u);
        const fake::CreatedWindow* overlay = os().windowWithTitle(u"VORUZA");
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->destroyed);
        EXPECT_EQ(overlayWindow, nullptr);
        EXPECT_EQ(enabledRadios(radios), 3u);
        EXPECT_FALSE(attachedToGame);
        EXPECT_EQ(os().quitPosts, 0) << "the UI thread's loop goes on";
        // Nothing refreshes, so the game's exit does not end the program.
        EXPECT_TRUE(os().threads.empty());

        // The library works again: the next press attaches.
        os().direct3dMissing = false;
        os().createDeviceError = win::D3D_OK;
        os().notificationState.reset();
        ASSERT_TRUE(press());
        EXPECT_TRUE(attachedToGame);
        EXPECT_EQ(enabledRadios(radios), 1u);
        // One Direct3D object a run: the failed press's is the one the later press makes its device with,
        // not one left behind.
        EXPECT_EQ(os().countCalls("Direct3DCreate9"), row.created == win::D3D_OK ? 2u : 1u);
        os().bringForward(game);
        ASSERT_FALSE(turn());
        EXPECT_TRUE(linesShown());
        EXPECT_EQ(os().messageBoxes.size(), 1u);
        gameEndsTheProgram();
    }
}

// D3DERR_DRIVERINTERNALERROR from Present or from Reset: the device is unusable, so the UI thread, asked by a
// posted message, releases it and what was made for it, and makes them anew for the same window and present
// parameters; the render thread keeps off the device meanwhile, and then draws the lines again.
TEST_F(UnseenLinesTest, ADriversInternalErrorGetsANewDeviceAndTheLinesAgain) {
    for (const bool fromReset : {false, true}) {
        SCOPED_TRACE(fromReset ? "from Reset" : "from Present");
        resetProgramState();
        turns = RenderTurns{};
        ASSERT_NO_FATAL_FAILURE(attach());
        const win::D3DPRESENT_PARAMETERS created = os().presentParameters.front();
        const win::IDirect3DDevice9* firstDevice = overlayDevice;
        const win::ID3DXFont* firstFont = overlayFont;
        if (fromReset) {
            // Lost, and the reset meets the driver's error.
            os().device.script = {
                {"Present", os().device.methodCalls["Present"] + 1, fake::DeviceState::NotReset}};
            os().device.resetError = win::D3DERR_DRIVERINTERNALERROR;
        } else {
            os().device.presentError = win::D3DERR_DRIVERINTERNALERROR;
        }
        const size_t from = os().calls.size();
        ASSERT_FALSE(turn());
        ASSERT_FALSE(turn());
        ASSERT_FALSE(turn());

        EXPECT_EQ(os().devicesMade, 2u) << "a new device";
        EXPECT_NE(overlayDevice, firstDevice);
        EXPECT_NE(overlayFont, firstFont);
        ASSERT_EQ(os().presentParameters.size(), 2u);
        EXPECT_EQ(os().presentParameters[1].BackBufferWidth, created.BackBufferWidth);
        EXPECT_EQ(os().presentParameters[1].BackBufferHeight, created.BackBufferHeight);
        EXPECT_EQ(os().presentParameters[1].BackBufferFormat, created.BackBufferFormat);
        EXPECT_EQ(os().device.window, overlayWindow) << "for the same window";
        // Everything made for the old device was released, on the UI thread, and the device last.
        std::vector<std::string> released;
        for (size_t i = from; i < os().calls.size(); ++i) {
            const std::string& call = os().calls[i];
            if (call.find("_Release(") == std::string::npos) continue;
            released.push_back(call.substr(0, call.find('(')));
            EXPECT_EQ(os().callThreads[i], std::this_thread::get_id()) << call;
        }
        EXPECT_EQ(released,
                  (std::vector<std::string>{"IDirect3DTexture9_Release", "IDirect3DTexture9_Release",
                                            "ID3DXSprite_Release", "ID3DXFont_Release", "ID3DXLine_Release",
                                            "IDirect3DDevice9_Release"}));
        // The new device was made on the UI thread; the render thread made no device call on the old one
        // after its error.
        for (size_t i = from; i < os().calls.size(); ++i) {
            if (os().calls[i].rfind("IDirect3D9_CreateDevice", 0) == 0) {
                EXPECT_EQ(os().callThreads[i], std::this_thread::get_id());
            }
        }
        EXPECT_EQ(os().device.renderStates.size(), 3u) << "the render states set on the new device";
        EXPECT_TRUE(linesShown());
        EXPECT_TRUE(os().messageBoxes.empty());
        gameEndsTheProgram();
    }
}

// A new device that cannot be made: the no-device box once, however often it fails, the render thread keeps
// refreshing without drawing, and the game's exit still ends the program.
TEST_F(UnseenLinesTest, ANewDeviceThatCannotBeMadeIsToldOnceAndRefreshesGoOn) {
    ASSERT_NO_FATAL_FAILURE(attach());
    os().createDeviceError = win::D3DERR_NOTAVAILABLE;
    os().device.presentError = win::D3DERR_DRIVERINTERNALERROR;
    const size_t from = os().calls.size(), waits = os().waits.size();
    ASSERT_NO_FATAL_FAILURE(turns_(4 * REQUEST_AGAIN_TURNS));
    EXPECT_EQ(boxes(noDeviceAdvice(u"0x8876086A")), 1u);
    EXPECT_EQ(os().messageBoxes.size(), 1u);
    EXPECT_EQ(overlayDevice, nullptr);
    size_t refreshes = 0, renderWaits = 0, presents = 0;
    for (size_t i = from; i < os().calls.size(); ++i) {
        refreshes += os().callThreads[i] == render.id() && os().calls[i].rfind("Process32First", 0) == 0;
        presents += os().calls[i].rfind("Present(", 0) == 0;
    }
    EXPECT_EQ(presents, 1u) << "only the one that failed";
    for (size_t i = waits; i < os().waits.size(); ++i)
        renderWaits += os().waits[i].thread == render.id();
    EXPECT_EQ(refreshes, 4 * REQUEST_AGAIN_TURNS) << "every turn refreshed";
    EXPECT_EQ(renderWaits, 4 * REQUEST_AGAIN_TURNS - 1) << "and every turn after the error waited";
    gameEndsTheProgram();
}

} // namespace
