// Both of the program's threads at once: the render thread's loop and the UI thread's message loop run at
// the same time while the game moves, changes size and monitor, and the device is lost, breaks, cannot be
// made and comes back. What they share has one owner at a time: every call on the device comes from the
// thread that has it, and under ThreadSanitizer (the suite's tsan build) no access of one thread races one
// of the other. The fake is one thread at a time inside, and hidden from the sanitizer.
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "overlay/device_handoff.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "platform/display_scaling.h"
#include "tests/test_support.h"

namespace {

using fake::WS_OVERLAPPEDWINDOW;

constexpr win::RECT leftMonitor{-2560, 0, 0, 1440};

using Step = std::function<void(fake::Os&, win::HWND)>;

// What happens to the game and the device: episodes of a few steps, a few milliseconds apart, each followed
// by a wait until the lines show over the game again. Round and round, in this order.
const std::vector<std::vector<Step>> episodes = {
    {[](fake::Os& os, win::HWND g) {
        os.placeWindow(g, win::RECT{300, 150, 1324, 918});
    }}, // moved
    {[](fake::Os& os, win::HWND g) {
        os.placeWindow(g, win::RECT{300, 150, 1100, 750});
    }}, // resized
    // The lock screen, the game moved to the 144-DPI monitor meanwhile, then unlocked.
    {[](fake::Os& os, win::HWND) { os.device.state = fake::DeviceState::Lost; },
     [](fake::Os& os, win::HWND g) {
         os.placeWindow(g, win::RECT{-2000, 100, -976, 868});
     },
     [](fake::Os& os, win::HWND) { os.device.state = fake::DeviceState::NotReset; }},
    {[](fake::Os& os, win::HWND) { os.device.presentError = win::D3DERR_DRIVERINTERNALERROR; }},
    {[](fake::Os& os, win::HWND g) {
        os.placeWindow(g, win::RECT{200, 100, 1224, 868});
    }},                                                             // back, 96 DPI
    {[](fake::Os& os, win::HWND) { os.changeMonitorDpi(0, 120); }}, // the primary's scaling changed under it
    // Resets that meet a lost device, while the game takes a new size.
    {[](fake::Os& os, win::HWND) { os.device.resetError = win::D3DERR_DEVICELOST; },
     [](fake::Os& os, win::HWND g) {
         os.placeWindow(g, win::RECT{250, 120, 1000, 700});
     },
     [](fake::Os& os, win::HWND) { os.device.resetError = win::D3D_OK; }},
    // The driver fails, and for a while no new device can be made.
    {[](fake::Os& os, win::HWND) {
         os.createDeviceError = win::D3DERR_NOTAVAILABLE;
         os.device.levelError = win::D3DERR_DRIVERINTERNALERROR;
         os.device.state = fake::DeviceState::Lost;
     },
     [](fake::Os& os, win::HWND) { os.changeMonitorDpi(0, 96); },
     [](fake::Os& os, win::HWND) { os.createDeviceError = win::D3D_OK; }},
    {[](fake::Os& os, win::HWND g) { os.maximise(g); }},
    {[](fake::Os& os, win::HWND g) {
        os.placeWindow(g, win::RECT{200, 100, 1224, 868});
    }}, // restored
};

// What the fake threw where Windows would crash or hang.
std::string whatWasThrown(const std::exception_ptr& thrown) {
    if (!thrown) return "";
    try {
        std::rethrow_exception(thrown);
    } catch (const fake::BlocksForever&) {
        return "an empty queue waited on past the guard";
    } catch (const fake::ReleasedObjectCall& call) {
        return "a call on a released object: " + call.method;
    } catch (const fake::NullObjectCall& call) {
        return "a call through a null object: " + call.method;
    } catch (const fake::CallAfterFailedReset& call) {
        return "a call on a device whose Reset failed: " + call.method;
    } catch (...) {
        return "something else";
    }
}

class TwoThreadsTest : public ProgramTest {
  protected:
    void TearDown() override { fake::runThreadsAtOnce(false); }
};

TEST_F(TwoThreadsTest, BothLoopsAtOnceThroughMovesResizesLossesAndNewDevices) {
    os().monitors.push_back(fake::Monitor{leftMonitor, 144});
    installGame(GameScenario{});
    const win::HWND game = os().topLevelWindows.front().handle;
    os().topLevelWindows.front().style = WS_OVERLAPPEDWINDOW;
    os().topLevelWindows.front().rect = win::RECT{200, 100, 1224, 868};
    createMainWindow();
    FrameRoutine frame = nullptr;
    attachFromTheButton(frame);
    ASSERT_NE(frame, nullptr);
    os().bringForward(game);

    std::vector<std::string> strayCalls; // changed inside the fake only
    std::thread::id renderId;
    os().deviceCallWatch = [&](const std::string& method) {
        const bool fromRender = std::this_thread::get_id() == renderId;
        if (fromRender != renderThreadHasDevice())
            strayCalls.push_back((fromRender ? "render thread: " : "UI thread: ") + method);
    };
    fake::runThreadsAtOnce(true);

    std::exception_ptr renderThrew;
    std::optional<win::UINT> renderEnded;
    std::thread render([&] {
        {
            const fake::Held held = fake::hold();
            renderId = std::this_thread::get_id();
        }
        try {
            renderEnded = exitCodeOf([&] { renderLoop(reinterpret_cast<void*>(frame)); });
        } catch (...) {
            renderThrew = std::current_exception();
        }
    });

    const auto linesShowOverTheGame = [game] {
        const fake::Held held = fake::hold();
        fake::Os& os = fake::os();
        const std::vector<fake::ScreenText> lines = os.screenTexts();
        const win::RECT overlay = os.screenRect(overlayWindow), client = os.clientRect(game);
        return renderThreadHasDevice() && lines.size() == 4 && overlay.left == client.left &&
               overlay.top == client.top && overlay.right == client.right &&
               overlay.bottom == client.bottom &&
               // Drawn at the client area's size, not stretched from a back buffer of another.
               static_cast<long>(os.device.backBufferWidth) == client.right - client.left &&
               static_cast<long>(os.device.backBufferHeight) == client.bottom - client.top;
    };
    // Bounded only against a hang: the lines come back within a few of the render thread's requests.
    const auto awaitTheLines = [&] {
        for (int i = 0; i < 10000; ++i) {
            if (linesShowOverTheGame()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // The player's side: the episodes, each until the lines show over the game again; then the game ends,
    // which ends the render thread; the UI thread's loop is then told to end too.
    std::vector<std::string> neverShownAgain;
    std::thread world([&] {
        constexpr int rounds = 5;
        for (int round = 0; round < rounds && neverShownAgain.empty(); ++round) {
            for (size_t e = 0; e < episodes.size() && neverShownAgain.empty(); ++e) {
                for (const Step& step : episodes[e]) {
                    {
                        const fake::Held held = fake::hold();
                        step(fake::os(), game);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                if (!awaitTheLines()) neverShownAgain.push_back("episode " + std::to_string(e));
            }
        }
        {
            const fake::Held held = fake::hold();
            fake::os().endProcess(gamePid);
        }
        render.join();
        win::PostQuitMessage(0); // the UI thread's loop, where the program would end with its process
    });
    std::exception_ptr uiThrew;
    try {
        runMessageLoop();
    } catch (...) {
        uiThrew = std::current_exception();
    }
    world.join();
    fake::runThreadsAtOnce(false);

    EXPECT_FALSE(uiThrew) << "the UI thread: " << whatWasThrown(uiThrew);
    EXPECT_FALSE(renderThrew) << "the render thread: " << whatWasThrown(renderThrew);
    EXPECT_EQ(renderEnded, std::optional<win::UINT>(0)) << "the render thread ends the program with the game";
    EXPECT_EQ(neverShownAgain, std::vector<std::string>{}) << "the lines never showed over the game again";
    EXPECT_EQ(strayCalls, std::vector<std::string>{});
    // The run went through what it is about.
    EXPECT_GT(deviceHandoff.resets, 0u);
    EXPECT_GT(deviceHandoff.fontsRemade, 0u);
    EXPECT_GT(os().devicesMade, 1u);
    EXPECT_EQ(panelLayout.dpi, dpiAtPoint(win::POINT{os().clientRect(game).left, os().clientRect(game).top}));
}

} // namespace
