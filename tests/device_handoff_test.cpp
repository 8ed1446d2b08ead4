// The device's one owner at a time, through the stories of its handoff: the render thread asks, the UI
// thread does the work Windows allows and gives the device back. Every call on Direct3D, the device or a
// D3DX object is watched: from the render thread only while it has the device, from the UI thread only while
// the UI thread has it. Each story ends with the four lines drawn again over the game's client area once
// Windows allows it.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "overlay/device_handoff.h"
#include "overlay/overlay_messages.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "overlay/turn_pace.h"
#include "tests/render_thread.h"
#include "tests/test_support.h"

namespace {

using fake::WS_OVERLAPPEDWINDOW;

// The windowed game: 1024 x 768 at (200, 100), client area (203, 122)-(1221, 865); and the size it is given.
constexpr win::RECT windowed{200, 100, 1224, 868};
constexpr win::RECT resized{300, 150, 1100, 750}; // client area (303, 172)-(1097, 747): 794 x 575

class DeviceHandoffTest : public ProgramTest {
  public: // for the stories' steps
    void attach() {
        installGame(GameScenario{});
        game = os().topLevelWindows.front().handle;
        os().topLevelWindows.front().style = WS_OVERLAPPEDWINDOW;
        os().topLevelWindows.front().rect = windowed;
        createMainWindow();
        FrameRoutine routine = nullptr;
        attachFromTheButton(routine);
        frame = routine;
        render.run([] { renderLoop(nullptr); });
        os().bringForward(game);
        os().deviceCallWatch = [this](const std::string& method) {
            const bool fromRender = std::this_thread::get_id() == render.id();
            if (fromRender != renderThreadHasDevice())
                strayCalls.push_back((fromRender ? "render thread: " : "UI thread: ") + method);
        };
    }
    void renderTurnOnly() {
        ASSERT_FALSE(render.run([this] { renderTurn(frame, turns); }));
    }
    // What the UI thread's loop takes of what waits for it.
    void pump() {
        queueQuit();
        runMessageLoop();
    }
    void turn() {
        renderTurnOnly();
        pump();
    }
    // The four lines, shown over the game's client area as it is now.
    bool linesShowOverTheGame() {
        const std::vector<fake::ScreenText> lines = os().screenTexts();
        const win::RECT overlay = os().screenRect(overlayWindow), game = os().clientRect(this->game);
        return lines.size() == 4 && os().isVisible(overlayWindow) && overlay.left == game.left &&
               overlay.top == game.top && overlay.right == game.right && overlay.bottom == game.bottom &&
               lines[0].place.left == game.left + 1 && lines[0].place.top == game.top + 50 &&
               lines[0].place.bottom == game.top + 150;
    }
    // Turns until a new frame shows the lines again: how many it took, or -1 when they never did.
    int turnsUntilTheLinesShow(int most) {
        const size_t shownBefore = os().framesShown;
        for (int turnsTaken = 1; turnsTaken <= most; ++turnsTaken) {
            turn();
            if (HasFatalFailure()) return -1;
            if (os().framesShown > shownBefore && linesShowOverTheGame() && renderThreadHasDevice())
                return turnsTaken;
        }
        return -1;
    }
    size_t requestsPostedByTheRenderThread() {
        size_t posted = 0;
        const std::string post = "PostMessageW(" + handleText(overlayWindow) + ", 0x8001";
        for (size_t i = 0; i < os().calls.size(); ++i)
            posted += os().callThreads[i] == render.id() && os().calls[i].starts_with(post);
        return posted;
    }

    RenderThread render;
    RenderTurns turns;
    FrameRoutine frame = nullptr;
    win::HWND game = nullptr;
    std::vector<std::string> strayCalls;
};

// A trouble comes after a first frame; Windows allows the repair after `allowedAfter` more turns, when
// `allow` runs; then the lines must show again within a bound that only stops a hang.
TEST_F(DeviceHandoffTest, EveryStoryEndsWithTheDeviceBackInWorkingOrder) {
    struct Story {
        const char* what;
        std::function<void(DeviceHandoffTest&)> trouble;
        int allowedAfter;
        std::function<void(DeviceHandoffTest&)> allow;
        size_t devicesMade, boxes;
        std::function<void(DeviceHandoffTest&)> alsoCheck;
    };
    const auto lost = []([[maybe_unused]] DeviceHandoffTest& t) {
        fake::os().device.script = {
            {"Present", fake::os().device.methodCalls["Present"] + 1, fake::DeviceState::Lost}};
    };
    const auto resettable = []([[maybe_unused]] DeviceHandoffTest& t) {
        fake::os().device.state = fake::DeviceState::NotReset;
    };
    const auto driverError = []([[maybe_unused]] DeviceHandoffTest& t) {
        fake::os().device.presentError = win::D3DERR_DRIVERINTERNALERROR;
    };
    const auto newSize = []([[maybe_unused]] DeviceHandoffTest& t) {
        fake::os().placeWindow(t.game, resized);
    };
    const auto nothing = [](DeviceHandoffTest&) {};
    const auto atTheNewSize = []([[maybe_unused]] DeviceHandoffTest& t) {
        EXPECT_EQ(fake::os().device.backBufferWidth, 794u);
        EXPECT_EQ(fake::os().device.backBufferHeight, 575u);
    };
    const auto refusedOnceThenAskedNextTurn = []([[maybe_unused]] DeviceHandoffTest& t) {
        EXPECT_EQ(fake::os().refusedPosts[WM_DEVICE_REQUEST], 0u);
    };
    const Story stories[] = {
        {"a Reset for a new size that answers lost, then one that works",
         [newSize]([[maybe_unused]] DeviceHandoffTest& t) {
             newSize(t);
             fake::os().device.script = {
                 {"Reset", fake::os().device.methodCalls["Reset"] + 1, fake::DeviceState::Lost}};
         },
         3 * REQUEST_AGAIN_TURNS, resettable, 1, 0,
         [atTheNewSize]([[maybe_unused]] DeviceHandoffTest& t) {
             atTheNewSize(t);
             EXPECT_EQ(fake::os().device.resets.size(), 2u) << "the failed one, then the one that worked";
         }},
        {"a Reset for a new size that answers the driver's error",
         [newSize]([[maybe_unused]] DeviceHandoffTest& t) {
             newSize(t);
             fake::os().device.resetError = win::D3DERR_DRIVERINTERNALERROR;
         },
         0, nothing, 2, 0, atTheNewSize},
        {"TestCooperativeLevel answering the driver's error",
         [lost]([[maybe_unused]] DeviceHandoffTest& t) {
             lost(t);
             fake::os().device.levelError = win::D3DERR_DRIVERINTERNALERROR;
         },
         0, nothing, 2, 0, nothing},
        {"a refused post of the repair",
         [lost]([[maybe_unused]] DeviceHandoffTest& t) {
             lost(t);
             fake::os().refusedPosts[WM_DEVICE_REQUEST] = 1;
         },
         1, resettable, 1, 0, refusedOnceThenAskedNextTurn},
        {"a refused post of the new device",
         [driverError]([[maybe_unused]] DeviceHandoffTest& t) {
             driverError(t);
             fake::os().refusedPosts[WM_DEVICE_REQUEST] = 1;
         },
         0, nothing, 2, 0, refusedOnceThenAskedNextTurn},
        {"a refused post of the new size",
         [newSize]([[maybe_unused]] DeviceHandoffTest& t) {
             newSize(t);
             fake::os().refusedPosts[WM_DEVICE_REQUEST] = 1;
         },
         0, nothing, 1, 0,
         [atTheNewSize, refusedOnceThenAskedNextTurn]([[maybe_unused]] DeviceHandoffTest& t) {
             atTheNewSize(t);
             refusedOnceThenAskedNextTurn(t);
         }},
        {"a new device that cannot be made, then one that can",
         [driverError]([[maybe_unused]] DeviceHandoffTest& t) {
             driverError(t);
             fake::os().createDeviceError = win::D3DERR_NOTAVAILABLE;
         },
         4 * REQUEST_AGAIN_TURNS,
         []([[maybe_unused]] DeviceHandoffTest& t) { fake::os().createDeviceError = win::D3D_OK; }, 2, 1,
         []([[maybe_unused]] DeviceHandoffTest& t) {
             EXPECT_GE(fake::os().countCalls("IDirect3D9_CreateDevice"), 5u)
                 << "tried again at the repair's pace";
         }},
        {"a new size asked while the no-device box is open",
         [driverError]([[maybe_unused]] DeviceHandoffTest& t) {
             driverError(t);
             fake::os().createDeviceError = win::D3DERR_NOTAVAILABLE;
             // While the box is open the game takes a new size, a device can be made again, and the render
             // thread's next request is posted: the box's own loop dispatches it.
             fake::os().worldChanges = {{"MessageBoxW", 1, [&t](fake::Os& os) {
                                             os.placeWindow(t.game, resized);
                                             os.createDeviceError = win::D3D_OK;
                                             // Ahead of the WM_QUIT that ends this test's loop, which
                                             // would end the box's loop first.
                                             win::MSG request{};
                                             request.hwnd = overlayWindow;
                                             request.message = WM_DEVICE_REQUEST;
                                             os.messageQueue.push_front(request);
                                         }}};
         },
         0, nothing, 2, 1, atTheNewSize},
        {"a new device asked twice",
         [driverError]([[maybe_unused]] DeviceHandoffTest& t) {
             driverError(t);
             // The render thread's reminder, left in the queue behind the request.
             fake::os().worldChanges = {
                 {"PostMessageW", fake::os().callCounts["PostMessageW"] + 1,
                  [](fake::Os&) { win::PostMessageW(overlayWindow, WM_DEVICE_REQUEST, 0, 0); }}};
         },
         0, nothing, 2, 0, nothing},
    };
    for (const Story& story : stories) {
        SCOPED_TRACE(story.what);
        resetProgramState();
        turns = RenderTurns{};
        strayCalls.clear();
        attach();
        ASSERT_FALSE(HasFatalFailure());
        turn();
        ASSERT_TRUE(linesShowOverTheGame()) << "a first frame";
        story.trouble(*this);
        const size_t shownBefore = os().framesShown;
        for (int i = 0; i < story.allowedAfter; ++i) {
            turn();
            ASSERT_FALSE(HasFatalFailure());
        }
        EXPECT_EQ(os().framesShown, shownBefore) << "drawn before Windows allowed it";
        story.allow(*this);
        // Twice the repair's pace and more: only a hang takes longer.
        EXPECT_GT(turnsUntilTheLinesShow(10 * REQUEST_AGAIN_TURNS), 0) << "the lines never came back";
        EXPECT_EQ(strayCalls, std::vector<std::string>{});
        EXPECT_EQ(os().devicesMade, story.devicesMade);
        EXPECT_EQ(os().messageBoxes.size(), story.boxes) << "the no-device box, once a run";
        EXPECT_EQ(os().device.renderStates.size(), 3u) << "the render states again";
        story.alsoCheck(*this);
    }
}

// A refused post is asked again at the next turn, not at the repair's pace.
TEST_F(DeviceHandoffTest, ARefusedRequestIsPostedAgainAtTheNextTurn) {
    attach();
    turn();
    os().placeWindow(game, resized);
    os().refusedPosts[WM_DEVICE_REQUEST] = 2;
    renderTurnOnly(); // asks: refused
    renderTurnOnly(); // asks again: refused
    renderTurnOnly(); // asks again: taken
    EXPECT_EQ(requestsPostedByTheRenderThread(), 3u);
    EXPECT_EQ(os().refusedPosts[WM_DEVICE_REQUEST], 0u);
    renderTurnOnly(); // the request stands: nothing more until the repair's pace
    EXPECT_EQ(requestsPostedByTheRenderThread(), 3u);
    pump();
    EXPECT_FALSE(uiThreadHasDevice());
    EXPECT_EQ(strayCalls, std::vector<std::string>{});
}

// Closed by the player while the UI thread has the device: nobody touches it any more, and the render thread
// still refreshes, so the program still ends with the game.
TEST_F(DeviceHandoffTest, TheOverlayClosedWithARequestOutstanding) {
    attach();
    turn();
    os().device.script = {{"Present", os().device.methodCalls["Present"] + 1, fake::DeviceState::Lost}};
    renderTurnOnly();
    ASSERT_TRUE(uiThreadHasDevice());
    win::DestroyWindow(overlayWindow); // queued behind the request
    os().device.state = fake::DeviceState::NotReset;
    const size_t from = os().calls.size();
    for (unsigned i = 0; i < 2 * REQUEST_AGAIN_TURNS; ++i)
        turn();

    size_t deviceCalls = 0;
    for (size_t i = from; i < os().calls.size(); ++i)
        for (const char* call : {"Clear", "Present", "TestCooperativeLevel", "Reset", "BeginScene"})
            deviceCalls += os().calls[i].starts_with(call);
    EXPECT_EQ(deviceCalls, 0u);
    EXPECT_EQ(strayCalls, std::vector<std::string>{});
    os().processes.clear();
    EXPECT_EQ(render.run([this] { renderTurn(frame, turns); }), std::optional<win::UINT>(0));
}

} // namespace
