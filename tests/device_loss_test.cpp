// A lost Direct3D device: the render thread notices it and keeps off the device, the UI thread resets it
// when asked, and drawing starts again. Both threads are real here, so the calls carry their thread.
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "app/refresh_cycle.h"
#include "figures/game_values.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "tests/test_support.h"

namespace {

// A second thread that runs one task at a time while the caller waits, so the order stays deterministic.
class RenderThread {
  public:
    RenderThread() : worker([this] { serve(); }) {}
    ~RenderThread() {
        run(nullptr);
        worker.join();
    }
    // The exit code, when the task ended the process.
    std::optional<win::UINT> run(std::function<void()> work) {
        std::unique_lock lock(mutex);
        task = std::move(work);
        pending = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !pending; });
        return ended;
    }
    std::thread::id id() const { return worker.get_id(); }

  private:
    void serve() {
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return pending; });
            if (!task) {
                pending = false;
                changed.notify_all();
                return;
            }
            ended.reset();
            try {
                task();
            } catch (const fake::ProcessTerminated& termination) {
                ended = termination.exitCode;
            }
            pending = false;
            changed.notify_all();
        }
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> task;
    bool pending = false;
    std::optional<win::UINT> ended;
    std::thread worker;
};

const std::set<std::string> direct3dCalls = {
    "SetRenderState",
    "Clear",
    "BeginScene",
    "EndScene",
    "Present",
    "TestCooperativeLevel",
    "Reset",
    "DrawTextA",
    "ID3DXFont_OnLostDevice",
    "ID3DXFont_OnResetDevice",
    "ID3DXSprite_OnLostDevice",
    "ID3DXSprite_OnResetDevice",
    "ID3DXLine_OnLostDevice",
    "ID3DXLine_OnResetDevice",
};

std::string nameOf(const std::string& call) {
    return call.substr(0, call.find('('));
}

void expectSameParameters(const win::D3DPRESENT_PARAMETERS& a, const win::D3DPRESENT_PARAMETERS& b) {
    EXPECT_EQ(a.BackBufferWidth, b.BackBufferWidth);
    EXPECT_EQ(a.BackBufferHeight, b.BackBufferHeight);
    EXPECT_EQ(a.BackBufferFormat, b.BackBufferFormat);
    EXPECT_EQ(a.BackBufferCount, b.BackBufferCount);
    EXPECT_EQ(a.MultiSampleType, b.MultiSampleType);
    EXPECT_EQ(a.MultiSampleQuality, b.MultiSampleQuality);
    EXPECT_EQ(a.SwapEffect, b.SwapEffect);
    EXPECT_EQ(a.hDeviceWindow, b.hDeviceWindow);
    EXPECT_EQ(a.Windowed, b.Windowed);
    EXPECT_EQ(a.EnableAutoDepthStencil, b.EnableAutoDepthStencil);
    EXPECT_EQ(a.AutoDepthStencilFormat, b.AutoDepthStencilFormat);
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(a.FullScreen_RefreshRateInHz, b.FullScreen_RefreshRateInHz);
    EXPECT_EQ(a.PresentationInterval, b.PresentationInterval);
}

class DeviceLossTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        installGame(GameScenario{});
        gameAttachment =
            GameAttachment{gamePid, nullptr, gameBase, gameBase + 0x22F3564, gameBase + 0x16A4698};
        // Created here, on the thread that then pumps the messages: this test's thread is the UI thread.
        createOverlay(800, 600, refreshNoTalent, &overlayWindow);
        render.run([] { renderLoopStart(); });
    }
    // The part of the render loop before its first turn.
    static void renderLoopStart() { renderLoop(nullptr); }

    std::optional<win::UINT> turn() {
        return render.run([this] { renderTurn(refreshNoTalent, turns); });
    }
    // What the UI thread's message loop does with what is queued.
    void pumpMessages() {
        while (!os().messageQueue.empty()) {
            win::MSG msg{};
            win::GetMessageA(&msg, nullptr, 0, 0);
            win::TranslateMessage(&msg);
            win::DispatchMessageA(&msg);
        }
    }
    // Calls made on the given thread in [from, to), keeping those whose name `keep` accepts.
    std::vector<std::string> callsOn(std::thread::id thread, size_t from, size_t to,
                                     const std::function<bool(const std::string&)>& keep) {
        std::vector<std::string> found;
        for (size_t i = from; i < to; ++i)
            if (os().callThreads[i] == thread && keep(nameOf(os().calls[i]))) found.push_back(os().calls[i]);
        return found;
    }

    std::string postRepair() {
        char text[64];
        std::snprintf(text, sizeof text, "PostMessageA(0x%lX, 0x8001, 0x0, 0)",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(overlayWindow)));
        return text;
    }

    RenderThread render;
    RenderTurns turns;
};

TEST_F(DeviceLossTest, TheUiThreadResetsALostDeviceAndDrawingResumes) {
    os().device.presentResults = {win::D3D_OK, win::D3DERR_DEVICELOST};
    os().device.cooperativeLevels = {win::D3DERR_DEVICELOST, win::D3DERR_DEVICELOST};
    os().device.resetResults = {win::D3DERR_DEVICELOST, win::D3D_OK};
    ASSERT_FALSE(turn()); // a frame as always
    const size_t beforeLoss = os().calls.size();
    ASSERT_FALSE(turn()); // Present reports the loss
    EXPECT_TRUE(deviceLost);

    const size_t lostFrom = os().calls.size();
    int lostTurns = 0;
    // The guard only stops a hang: the render thread asks again about four times a second.
    for (int guard = 0; guard < 1000 && deviceLost; ++guard) {
        pumpMessages();
        if (!deviceLost) break;
        ASSERT_FALSE(turn());
        ++lostTurns;
    }
    ASSERT_FALSE(deviceLost) << "never repaired";
    const size_t repairedAt = os().calls.size();
    const size_t drawsBefore = os().textDraws.size();
    ASSERT_FALSE(turn());
    ASSERT_FALSE(turn());

    const std::thread::id ui = std::this_thread::get_id(), renderer = render.id();
    // The loss, as the render thread met it: a full frame, then the request for a repair.
    EXPECT_EQ(callsOn(renderer, beforeLoss, lostFrom,
                      [](const std::string& name) { return name == "Present" || name == "PostMessageA"; }),
              (std::vector<std::string>{"Present(0xDE7, null, null, null, null)", postRepair()}));
    // While lost, the render thread keeps refreshing without the device, and pauses each turn.
    EXPECT_GT(lostTurns, 0);
    EXPECT_EQ(callsOn(renderer, lostFrom, repairedAt,
                      [](const std::string& name) { return direct3dCalls.count(name); })
                  .size(),
              0u);
    EXPECT_EQ(
        callsOn(renderer, lostFrom, repairedAt, [](const std::string& name) { return name == "Sleep"; }),
        std::vector<std::string>(lostTurns, "Sleep(0x10)"));
    // The game check still runs on every lost turn, so a game that goes away still ends the program.
    EXPECT_EQ(callsOn(renderer, lostFrom, repairedAt,
                      [](const std::string& name) { return name == "Process32First"; })
                  .size(),
              static_cast<size_t>(lostTurns));
    // The repair, all of it on the UI thread: two answers of "still lost", a reset that fails, one that
    // works.
    const std::vector<std::string> lostAndReset = {"ID3DXFont_OnLostDevice(0xF0)",
                                                   "ID3DXSprite_OnLostDevice(0x5B)",
                                                   "ID3DXLine_OnLostDevice(0x11E)", "Reset(0xDE7)"};
    std::vector<std::string> expected = {"TestCooperativeLevel(0xDE7)", "TestCooperativeLevel(0xDE7)",
                                         "TestCooperativeLevel(0xDE7)"};
    expected.insert(expected.end(), lostAndReset.begin(), lostAndReset.end());
    expected.push_back("TestCooperativeLevel(0xDE7)");
    expected.insert(expected.end(), lostAndReset.begin(), lostAndReset.end());
    expected.insert(expected.end(), {"ID3DXFont_OnResetDevice(0xF0)", "ID3DXSprite_OnResetDevice(0x5B)",
                                     "ID3DXLine_OnResetDevice(0x11E)"});
    EXPECT_EQ(
        callsOn(ui, lostFrom, repairedAt, [](const std::string& name) { return direct3dCalls.count(name); }),
        expected);
    EXPECT_EQ(callsOn(renderer, 0, os().calls.size(),
                      [](const std::string& name) {
                          return name == "TestCooperativeLevel" || name == "Reset" ||
                                 name.rfind("ID3DX", 0) == 0;
                      })
                  .size(),
              0u);

    // Each reset was given the present parameters of the device's creation, not what creation wrote back.
    ASSERT_EQ(os().device.resets.size(), 2u);
    for (const win::D3DPRESENT_PARAMETERS& given : os().device.resets)
        expectSameParameters(given, os().presentParameters.front());

    // Afterwards: the render states again, then whole frames of four lines each.
    const std::vector<std::string> after =
        callsOn(renderer, repairedAt, os().calls.size(),
                [](const std::string& name) { return direct3dCalls.count(name); });
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3),
              (std::vector<std::string>{"SetRenderState(0xDE7, 0x7, 0x0)", "SetRenderState(0xDE7, 0x89, 0x0)",
                                        "SetRenderState(0xDE7, 0x16, 0x1)"}));
    EXPECT_EQ(os().device.renderStates.size(), 3u);
    EXPECT_EQ(os().textDraws.size(), drawsBefore + 8);
}

TEST_F(DeviceLossTest, ADeviceThatComesBackByItselfNeedsNoReset) {
    os().device.presentResults = {win::D3DERR_DEVICELOST};
    os().device.cooperativeLevels = {win::D3D_OK};
    ASSERT_FALSE(turn());
    pumpMessages();
    EXPECT_FALSE(deviceLost);
    EXPECT_EQ(os().countCalls("Reset"), 0u);
    EXPECT_EQ(os().countCalls("ID3DXFont_On"), 0u);
}

TEST_F(DeviceLossTest, TheGameGoingAwayWhileLostStillEndsTheProgram) {
    os().device.presentResults = {win::D3DERR_DEVICELOST};
    ASSERT_FALSE(turn());
    os().processes.clear();
    const size_t from = os().calls.size();
    EXPECT_EQ(turn(), std::optional<win::UINT>(0));
    EXPECT_EQ(callsOn(render.id(), from, os().calls.size(),
                      [](const std::string& name) { return direct3dCalls.count(name); })
                  .size(),
              0u);
}

} // namespace
