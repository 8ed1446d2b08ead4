// The overlay lies over the game's client area wherever the game's window is. After a real attach, the
// render thread's turns run on a thread of their own and the UI thread's loop takes what waits for it after
// each; a table of the game's places gives the overlay's rectangle, the back buffer's size, the resets made,
// the DPI of the font, where the four lines show on the screen, and that the render thread never waited for
// the UI thread.
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "overlay/device_handoff.h"
#include "overlay/follow_player.h"
#include "overlay/game_place.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_messages.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "overlay/turn_pace.h"
#include "platform/display_scaling.h"
#include "tests/render_thread.h"
#include "tests/test_support.h"

namespace {

using fake::WS_OVERLAPPEDWINDOW;

struct Rect {
    int left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

Rect rectOf(const win::RECT& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}

void PrintTo(const Rect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

// The windowed game as the Wine checks start it: 1024 x 768 at (200, 100), with a caption and a sizing frame
// (3 pixels, a 19-pixel caption at 96 DPI), so its client area is (203, 122)-(1221, 865).
constexpr win::RECT windowed{200, 100, 1224, 868};
constexpr Rect windowedClient{203, 122, 1221, 865};
// A second monitor left of the primary one, at 150 % scaling.
constexpr win::RECT leftMonitor{-2560, 0, 0, 1440};

class GamePlaceTest : public ProgramTest {
  protected:
    // The game with this style and rectangle, maybe minimised, then "初始化"; the render thread has set its
    // render states. The attach's message loop ends at once.
    void attach(win::DWORD style, win::RECT rect, bool minimisedFirst) {
        turns = RenderTurns{};
        installGame(GameScenario{});
        game = os().topLevelWindows.front().handle;
        os().topLevelWindows.front().style = style;
        os().topLevelWindows.front().rect = rect;
        if (minimisedFirst) os().minimise(game);
        createMainWindow();
        queueQuit();
        mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID | (win::WPARAM{win::BN_CLICKED} << 16),
                       0);
        ASSERT_NE(overlayWindow, nullptr);
        ASSERT_EQ(os().threads.size(), 1u);
        frame = reinterpret_cast<FrameRoutine>(os().threads[0].parameter);
        render.run([] { renderLoop(nullptr); });
        attachedAt = os().calls.size();
    }
    // A turn of the render thread, then the UI thread's loop.
    void turn() {
        ASSERT_FALSE(render.run([this] { renderTurn(frame, turns); }));
        queueQuit();
        runMessageLoop();
    }
    // The render thread's calls since the attach that start with `prefix`.
    std::vector<std::string> renderCalls(const std::string& prefix) {
        std::vector<std::string> found;
        for (size_t i = attachedAt; i < os().calls.size(); ++i)
            if (os().callThreads[i] == render.id() && os().calls[i].starts_with(prefix))
                found.push_back(os().calls[i]);
        return found;
    }
    bool renderThreadWaited() {
        for (const fake::CrossThreadWait& wait : os().crossThreadWaits)
            if (wait.waiting == render.id()) return true;
        return false;
    }

    RenderThread render;
    RenderTurns turns;
    FrameRoutine frame = nullptr;
    win::HWND game = nullptr;
    size_t attachedAt = 0;
};

// The game made its window again: the old one goes, a window of another process with the same class and
// title comes first in the z-order, and the game's new one lies elsewhere with another size.
win::HWND remakeGameWindow(fake::Os& os, win::HWND old) {
    os.removeTopLevelWindow(old);
    const win::HWND again = os.addTopLevelWindow("RiotWindowClass", "League of Legends (TM) Client",
                                                 win::RECT{100, 50, 900, 650}, gamePid);
    os.topLevelWindows.back().style = WS_OVERLAPPEDWINDOW;
    os.addTopLevelWindow("RiotWindowClass", "League of Legends (TM) Client", win::RECT{0, 0, 640, 480}, 4321);
    return again;
}

// Each row: the game's style and place at the attach (minimised first or not), then the steps, each
// followed by two turns (a new size takes the UI thread's reset between them), then the game brought in
// front for two more.
TEST_F(GamePlaceTest, TheOverlayCoversTheGamesClientAreaWhereverItLies) {
    struct Row {
        const char* what;
        win::DWORD style;
        win::RECT at;
        bool minimisedFirst;
        std::vector<std::function<void(fake::Os&, win::HWND)>> steps;
        Rect overlay;
        win::UINT backBufferWidth, backBufferHeight;
        size_t resets;
        win::UINT fontDpi;
        size_t moves;             // asked by the render thread with SetWindowPos, without waiting
        unsigned fontsRemade = 0; // after the attach's
    } rows[] = {
        {"windowed at (200, 100)",
         WS_OVERLAPPEDWINDOW,
         windowed,
         false,
         {},
         windowedClient,
         1018,
         743,
         0,
         96,
         0},
        {"moved",
         WS_OVERLAPPEDWINDOW,
         windowed,
         false,
         {[](fake::Os& os, win::HWND g) {
             os.placeWindow(g, win::RECT{300, 150, 1324, 918});
         }},
         Rect{303, 172, 1321, 915},
         1018,
         743,
         0,
         96,
         1},
        {"resized",
         WS_OVERLAPPEDWINDOW,
         windowed,
         false,
         {[](fake::Os& os, win::HWND g) {
             os.placeWindow(g, win::RECT{300, 150, 1100, 750});
         }},
         Rect{303, 172, 1097, 747},
         794,
         575,
         1,
         96,
         0},
        {"maximised",
         WS_OVERLAPPEDWINDOW,
         windowed,
         false,
         {[](fake::Os& os, win::HWND g) { os.maximise(g); }},
         Rect{0, 19, 1280, 1024},
         1280,
         1005,
         1,
         96,
         0},
        {"minimised, then restored elsewhere",
         WS_OVERLAPPEDWINDOW,
         windowed,
         false,
         {[](fake::Os& os, win::HWND g) { os.minimise(g); },
          [](fake::Os& os, win::HWND g) {
              os.placeWindow(g, win::RECT{400, 200, 1424, 968});
          }},
         Rect{403, 222, 1421, 965},
         1018,
         743,
         0,
         96,
         1},
        {"on a monitor left of the primary one at 144 DPI",
         WS_OVERLAPPEDWINDOW,
         windowed,
         false,
         {[](fake::Os& os, win::HWND g) {
             os.placeWindow(g, win::RECT{-2000, 100, -976, 868});
         }},
         // Its frame drawn at 144: 4 pixels, and a 28-pixel caption below it.
         Rect{-1996, 132, -980, 864},
         1016,
         732,
         1,
         144,
         0,
         1},
        {"attached on a monitor left of the primary one at 144 DPI",
         WS_OVERLAPPEDWINDOW,
         win::RECT{-2000, 100, -976, 868},
         false,
         {},
         Rect{-1996, 132, -980, 864},
         1016,
         732,
         0,
         144,
         0},
        {"moved to a monitor of another scaling, keeping its client area's size",
         WS_OVERLAPPEDWINDOW,
         windowed,
         false,
         {[](fake::Os& os, win::HWND g) {
             os.placeWindow(g, win::RECT{-2000, 100, -974, 879}); // a frame of 4 and a caption of 28 at 144
         }},
         Rect{-1996, 132, -978, 875},
         1018,
         743,
         0,
         144,
         0,
         1},
        {"its monitor's scaling changed under it, its rectangle the same",
         win::WS_POPUP,
         win::RECT{0, 0, 1280, 1024},
         false,
         {[](fake::Os& os, win::HWND) { os.changeMonitorDpi(0, 144); }},
         Rect{0, 0, 1280, 1024},
         1280,
         1024,
         0,
         144,
         0,
         1},
        {"a small game maximised: taller than its first width and height together",
         WS_OVERLAPPEDWINDOW,
         win::RECT{200, 100, 600, 400},
         false,
         {[](fake::Os& os, win::HWND g) { os.maximise(g); }},
         Rect{0, 19, 1280, 1024},
         1280,
         1005,
         1,
         96,
         0},
        {"moved, the first move refused",
         WS_OVERLAPPEDWINDOW,
         windowed,
         false,
         {[](fake::Os& os, win::HWND g) {
             os.placeWindow(g, win::RECT{300, 150, 1324, 918});
             os.failures["SetWindowPos"] = {os.functionCalls["SetWindowPos"] + 1};
         }},
         Rect{303, 172, 1321, 915},
         1018,
         743,
         0,
         96,
         2},
        {"attached while minimised",
         WS_OVERLAPPEDWINDOW,
         windowed,
         true,
         {},
         windowedClient,
         1018,
         743,
         1,
         96,
         0},
        {"its window made again",
         WS_OVERLAPPEDWINDOW,
         windowed,
         false,
         {[](fake::Os& os, win::HWND g) { remakeGameWindow(os, g); }},
         Rect{103, 72, 897, 647},
         794,
         575,
         1,
         96,
         0},
        {"borderless at (0, 0) on the primary monitor",
         win::WS_POPUP,
         win::RECT{0, 0, 1280, 1024},
         false,
         {},
         Rect{0, 0, 1280, 1024},
         1280,
         1024,
         0,
         96,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        os().monitors.push_back(fake::Monitor{leftMonitor, 144});
        attach(row.style, row.at, row.minimisedFirst);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(os().isVisible(overlayWindow), !row.minimisedFirst) << "made hidden over a minimised game";
        EXPECT_NE(rectOf(os().screenRect(overlayWindow)).right - rectOf(os().screenRect(overlayWindow)).left,
                  fake::MINIMISED_WIDTH)
            << "never caption-sized";
        for (int i = 0; i < 2; ++i)
            turn();
        for (const auto& step : row.steps) {
            step(os(), game);
            for (int i = 0; i < 2; ++i)
                turn();
        }
        os().bringForward(gameAttachment.gameWindow);
        for (int i = 0; i < 2; ++i)
            turn();

        EXPECT_EQ(rectOf(os().screenRect(overlayWindow)), row.overlay);
        EXPECT_EQ(os().device.backBufferWidth, row.backBufferWidth);
        EXPECT_EQ(os().device.backBufferHeight, row.backBufferHeight);
        EXPECT_EQ(os().device.resets.size(), row.resets);
        EXPECT_EQ(deviceHandoff.resets, row.resets);
        EXPECT_EQ(panelLayout.dpi, row.fontDpi);
        EXPECT_EQ(os().fonts.back().height, scaledForDpi(13, row.fontDpi));
        // The attach's font, made for the DPI the attach found, and one more for each new DPI only.
        EXPECT_EQ(deviceHandoff.fontsRemade, row.fontsRemade);
        EXPECT_EQ(os().fonts.size(), 1 + row.fontsRemade);
        // See-through over the whole client area at every size, and never washed with the class's brush.
        const fake::CreatedWindow& overlay = *os().window(overlayWindow);
        ASSERT_TRUE(overlay.glass.has_value());
        const win::MARGINS& glass = *overlay.glass;
        const bool wholeClient =
            glass.cxLeftWidth < 0 || glass.cxRightWidth < 0 || glass.cyTopHeight < 0 ||
            glass.cyBottomHeight < 0 ||
            glass.cyTopHeight + glass.cyBottomHeight >= row.overlay.bottom - row.overlay.top ||
            glass.cxLeftWidth + glass.cxRightWidth >= row.overlay.right - row.overlay.left;
        EXPECT_TRUE(wholeClient) << "glass " << glass.cyTopHeight << " + " << glass.cyBottomHeight;
        EXPECT_EQ(overlay.erasedWithColour, std::nullopt);
        EXPECT_EQ(renderCalls("SetWindowPos(" + handleText(overlayWindow) + ", null").size(), row.moves);
        EXPECT_FALSE(renderThreadWaited()) << "the render thread waited for the UI thread";
        for (const std::string& reset : renderCalls("Reset"))
            ADD_FAILURE() << "the render thread reset the device: " << reset;
        // The render states again after every reset, before the lines were drawn with the device.
        EXPECT_EQ(os().device.renderStates.size(), 3u);
        // The lines at their places in the client area, at their size: never stretched by an old back buffer.
        const std::vector<fake::ScreenText> lines = os().screenTexts();
        ASSERT_EQ(lines.size(), 4u);
        for (size_t i = 0; i < lines.size(); ++i) {
            const int left = row.overlay.left + scaledForDpi(1, row.fontDpi);
            const int top = row.overlay.top + scaledForDpi(50 * static_cast<int>(i + 1), row.fontDpi);
            EXPECT_EQ(rectOf(lines[i].place), (Rect{left, top, left + scaledForDpi(500, row.fontDpi),
                                                    top + scaledForDpi(100, row.fontDpi)}))
                << "line " << i + 1;
        }
    }
}

// Until the game's new window is found the overlay is hidden; then it shows over that window, the one the
// game's process owns, and the game's window is that one from then on.
TEST_F(GamePlaceTest, AGameWindowMadeAgainIsFoundByClassTitleAndOwner) {
    attach(WS_OVERLAPPEDWINDOW, windowed, false);
    os().bringForward(game);
    turn();
    ASSERT_TRUE(os().isVisible(overlayWindow));
    os().removeTopLevelWindow(game);
    turn();
    EXPECT_FALSE(os().isVisible(overlayWindow)) << "no game window: nothing to lie over";
    EXPECT_EQ(os().device.presents, 1u) << "nothing presented while it is gone";
    const win::HWND again = remakeGameWindow(os(), nullptr);
    os().bringForward(again);
    for (int i = 0; i < 2; ++i)
        turn();
    EXPECT_EQ(gameAttachment.gameWindow, again);
    EXPECT_TRUE(os().isVisible(overlayWindow));
    EXPECT_EQ(rectOf(os().screenRect(overlayWindow)), (Rect{103, 72, 897, 647}));
}

// A failed read, an empty client area and the parked place of a minimised game are not places: the overlay
// stays where it was, and nothing is asked of the UI thread.
TEST_F(GamePlaceTest, NoPlaceKeepsTheLastOne) {
    struct Row {
        const char* what;
        std::function<void(fake::Os&, win::HWND)> change;
    } rows[] = {
        {"GetClientRect fails", [](fake::Os& os, win::HWND) { os.failures["GetClientRect"] = {0}; }},
        {"ClientToScreen fails", [](fake::Os& os, win::HWND) { os.failures["ClientToScreen"] = {2}; }},
        {"an empty client area",
         [](fake::Os& os, win::HWND g) {
             os.placeWindow(g, win::RECT{300, 300, 306, 322});
         }},
        // A windowed game made as short as its caption: a width, and no height.
        {"a client area with no height",
         [](fake::Os& os, win::HWND g) {
             os.placeWindow(g, win::RECT{300, 150, 1100, 172});
         }},
        {"a client area with no width",
         [](fake::Os& os, win::HWND g) {
             os.placeWindow(g, win::RECT{300, 150, 306, 750});
         }},
        {"minimised", [](fake::Os& os, win::HWND g) { os.minimise(g); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        attach(WS_OVERLAPPEDWINDOW, windowed, false);
        os().bringForward(game);
        turn();
        const size_t posted = os().countCalls("PostMessageW"), positions = os().countCalls("SetWindowPos");
        row.change(os(), game);
        for (int i = 0; i < 3; ++i)
            turn();
        EXPECT_EQ(rectOf(os().screenRect(overlayWindow)), windowedClient);
        EXPECT_EQ(os().countCalls("PostMessageW"), posted);
        EXPECT_EQ(os().countCalls("SetWindowPos"), positions);
        EXPECT_TRUE(os().device.resets.empty());
    }
}

} // namespace

// Windows documents that a loop over GetWindow may never end while other windows reorder: the walk up the
// z-order from the overlay stops after Z_ORDER_STEPS windows, wherever the game lies.
TEST_F(GamePlaceTest, TheWalkUpTheZOrderIsBounded) {
    attach(win::WS_POPUP, win::RECT{0, 0, 1280, 1024}, false);
    for (int i = 0; i < 2 * Z_ORDER_STEPS; ++i)
        os().makeTopMost(os().addTopLevelWindow("Other", "A window above", win::RECT{0, 0, 10, 10}, 4321));
    os().makeTopMost(game);
    const size_t walked = os().countCalls("GetWindow(");
    EXPECT_FALSE(liesAbove(game, overlayWindow));
    EXPECT_EQ(os().countCalls("GetWindow(") - walked, static_cast<size_t>(Z_ORDER_STEPS));
}

namespace {

// A new size found while the UI thread repairs a lost device waits for the device to come back: the render
// thread asks for it then, keeps off the device until it is made too, and only then draws, at the new size,
// with its render states set again.
TEST_F(GamePlaceTest, ANewSizeDuringARepairIsAskedOnceTheDeviceIsBack) {
    attach(WS_OVERLAPPEDWINDOW, windowed, false);
    turn();
    os().device.script = {{"Present", os().device.methodCalls["Present"] + 1, fake::DeviceState::Lost},
                          {"TestCooperativeLevel", os().device.methodCalls["TestCooperativeLevel"] + 1,
                           fake::DeviceState::NotReset}};
    const auto renderTurnOnly = [this] { ASSERT_FALSE(render.run([this] { renderTurn(frame, turns); })); };
    renderTurnOnly(); // Present meets the loss and asks for the repair
    ASSERT_EQ(deviceHandoff.asked.load(), REPAIR_DEVICE);
    os().placeWindow(game, win::RECT{300, 150, 1100, 750});
    renderTurnOnly(); // the UI thread has the device: nothing more is asked
    ASSERT_EQ(deviceHandoff.asked.load(), REPAIR_DEVICE);

    // The UI thread repairs, and gives the device back.
    win::MSG msg{};
    ASSERT_GT(win::GetMessageW(&msg, nullptr, 0, 0), 0);
    ASSERT_EQ(msg.message, WM_DEVICE_REQUEST);
    win::DispatchMessageW(&msg);
    ASSERT_FALSE(uiThreadHasDevice());

    const size_t from = os().calls.size();
    renderTurnOnly(); // finds the new size, and asks for it before it draws
    EXPECT_EQ(deviceHandoff.asked.load(), NEW_OVERLAY_PLACE);
    for (size_t i = from; i < os().calls.size(); ++i) {
        if (os().callThreads[i] != render.id()) continue;
        for (const char* device : {"Clear", "BeginScene", "Present"})
            EXPECT_FALSE(os().calls[i].starts_with(device)) << os().calls[i];
    }

    queueQuit();
    runMessageLoop(); // the new size
    const size_t presents = os().device.presents;
    turn();
    EXPECT_EQ(os().device.presents, presents + 1);
    EXPECT_EQ(rectOf(os().screenRect(overlayWindow)), (Rect{303, 172, 1097, 747}));
    EXPECT_EQ(os().device.backBufferWidth, 794u);
    EXPECT_EQ(os().device.renderStates.size(), 3u);
    EXPECT_FALSE(renderThreadWaited());
}

} // namespace
