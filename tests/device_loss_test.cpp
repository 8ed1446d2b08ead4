// A lost Direct3D device: the render thread notices it and keeps off the device, the UI thread resets it
// when asked, and drawing starts again. Both threads are real here, so the calls carry their thread.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "app/refresh_cycle.h"
#include "figures/game_values.h"
#include "overlay/device_handoff.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_messages.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "overlay/turn_pace.h"
#include "tests/render_thread.h"
#include "tests/test_support.h"

namespace {

const std::set<std::string> direct3dCalls = {
    "SetRenderState",
    "Clear",
    "BeginScene",
    "EndScene",
    "Present",
    "TestCooperativeLevel",
    "Reset",
    "DrawTextW",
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

// The texts the last presented frame shows, top to bottom.
std::vector<std::u16string> shownTexts() {
    std::vector<std::u16string> texts;
    for (const fake::TextDraw& draw : fake::os().device.screen)
        texts.push_back(draw.text);
    return texts;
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
        gameAttachment = installedGameAttachment();
        // Created here, on the thread that then pumps the messages: this test's thread is the UI thread.
        createOverlay(800, 600, refreshNoTalent, &overlayWindow);
        render.run([] { renderLoopStart(); });
    }
    // The part of the render loop before its first turn.
    static void renderLoopStart() { renderLoop(nullptr); }

    std::optional<win::UINT> turn() {
        return render.run([this] { renderTurn(refreshNoTalent, turns); });
    }
    // What the UI thread's message loop does with what is queued, or with the first `most` messages of it.
    void pumpMessages(size_t most = SIZE_MAX) {
        for (; most > 0 && !os().messageQueue.empty(); --most) {
            win::MSG msg{};
            win::GetMessageW(&msg, nullptr, 0, 0);
            if (msg.hwnd == overlayWindow && msg.message == WM_DEVICE_REQUEST) ++repairRequestsTaken;
            win::TranslateMessage(&msg);
            win::DispatchMessageW(&msg);
        }
    }
    // Repair requests posted to the overlay and not yet taken.
    size_t repairRequestsQueued() {
        return std::count_if(os().messageQueue.begin(), os().messageQueue.end(), [this](const win::MSG& msg) {
            return msg.hwnd == overlayWindow && msg.message == WM_DEVICE_REQUEST;
        });
    }
    // Lost turns, each followed by the UI thread's loop, until the device is repaired: how many turns it
    // took.
    int turnsUntilRepaired() {
        int lostTurns = 0;
        // The guard only stops a hang: the render thread asks again every REQUEST_AGAIN_TURNS turns.
        for (int guard = 0; guard < 1000 && uiThreadHasDevice(); ++guard) {
            pumpMessages();
            if (!uiThreadHasDevice()) break;
            EXPECT_FALSE(turn());
            ++lostTurns;
        }
        EXPECT_FALSE(uiThreadHasDevice()) << "never repaired";
        return lostTurns;
    }
    // Calls made on the given thread in [from, to), keeping those whose name `keep` accepts.
    std::vector<std::string> callsOn(std::thread::id thread, size_t from, size_t to,
                                     const std::function<bool(const std::string&)>& keep) {
        std::vector<std::string> found;
        for (size_t i = from; i < to; ++i)
            if (os().callThreads[i] == thread && keep(nameOf(os().calls[i]))) found.push_back(os().calls[i]);
        return found;
    }

    std::string postRepair() { return "PostMessageW(" + handleText(overlayWindow) + ", 0x8001, 0x0, 0)"; }

    RenderThread render;
    RenderTurns turns;
    size_t repairRequestsTaken = 0;
};

// The lost device is repaired.
TEST_F(DeviceLossTest, TheUiThreadResetsALostDeviceAndDrawingResumes) {
    // Lost at the second Present; resettable at the third question; lost again during the first reset.
    os().device.script = {{"Present", 2, fake::DeviceState::Lost},
                          {"TestCooperativeLevel", 3, fake::DeviceState::NotReset},
                          {"Reset", 1, fake::DeviceState::Lost},
                          {"TestCooperativeLevel", 4, fake::DeviceState::NotReset}};
    ASSERT_FALSE(turn()); // a frame as always
    const std::vector<std::u16string> fourLines = shownTexts();
    ASSERT_EQ(fourLines.size(), 4u);
    const size_t beforeLoss = os().calls.size();
    ASSERT_FALSE(turn()); // Present reports the loss
    EXPECT_TRUE(uiThreadHasDevice());

    const size_t lostFrom = os().calls.size();
    const int lostTurns = turnsUntilRepaired();
    ASSERT_FALSE(uiThreadHasDevice());
    EXPECT_EQ(os().device.state, fake::DeviceState::Operational);
    const size_t repairedAt = os().calls.size();
    const size_t presentsBefore = os().device.presents;
    ASSERT_FALSE(turn());
    const size_t firstFrameAfterRepair = os().calls.size();
    ASSERT_FALSE(turn());
    ASSERT_FALSE(turn());

    const std::thread::id ui = std::this_thread::get_id(), renderer = render.id();
    // The loss, as the render thread met it: a full frame, then the request for a repair.
    EXPECT_EQ(callsOn(renderer, beforeLoss, lostFrom,
                      [](const std::string& name) { return name == "Present" || name == "PostMessageW"; }),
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
    // The repair is the UI thread's alone: asked at the loss and then every REQUEST_AGAIN_TURNS lost turns,
    // four times, it looked four times and reset twice; the render thread never did either.
    EXPECT_EQ(lostTurns, static_cast<int>(3 * REQUEST_AGAIN_TURNS));
    EXPECT_EQ(repairRequestsTaken, 4u);
    EXPECT_EQ(callsOn(ui, lostFrom, repairedAt,
                      [](const std::string& name) { return name == "TestCooperativeLevel"; })
                  .size(),
              4u);
    EXPECT_EQ(
        callsOn(ui, lostFrom, repairedAt, [](const std::string& name) { return name == "Reset"; }).size(),
        2u);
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

    // Afterwards: the render states again, once, in the first frame after the repair (a reset puts them back
    // to their defaults); the frames after it set none, as no frame before the loss did.
    const auto renderStateCalls = [&](size_t from, size_t to) {
        return callsOn(renderer, from, to, [](const std::string& name) { return name == "SetRenderState"; })
            .size();
    };
    EXPECT_EQ(renderStateCalls(repairedAt, firstFrameAfterRepair), 3u);
    EXPECT_EQ(renderStateCalls(firstFrameAfterRepair, os().calls.size()), 0u);
    EXPECT_EQ(renderStateCalls(beforeLoss, lostFrom), 0u);
    EXPECT_EQ(os().device.renderStates,
              (std::map<win::DWORD, win::DWORD>{{win::D3DRS_ZENABLE, win::D3DZB_FALSE},
                                                {win::D3DRS_CULLMODE, win::D3DCULL_NONE},
                                                {win::D3DRS_LIGHTING, win::FALSE}}));
    EXPECT_EQ(os().device.presents, presentsBefore + 3);
    EXPECT_EQ(shownTexts(), fourLines);
}

// The render thread asks at the loss, and then once every REQUEST_AGAIN_TURNS lost turns: sooner would
// flood the UI thread's queue with a request a frame, later would leave the overlay blank for seconds after
// the device could be reset.
// A second loss counts its turns afresh.
TEST_F(DeviceLossTest, RepairRequestsComeAtTheLossAndThenEveryRequestTurnsLostTurns) {
    ASSERT_FALSE(turn());
    EXPECT_EQ(repairRequestsQueued(), 0u) << "asked before any loss";
    // The first loss lasts a few turns past a request, the second longer.
    for (const unsigned turnsToWatch : {REQUEST_AGAIN_TURNS + 3, 3 * REQUEST_AGAIN_TURNS + 1}) {
        os().device.script = {{"Present", os().device.methodCalls["Present"] + 1, fake::DeviceState::Lost}};
        ASSERT_FALSE(turn()) << turnsToWatch;
        ASSERT_TRUE(uiThreadHasDevice()) << turnsToWatch;
        EXPECT_EQ(repairRequestsQueued(), 1u) << turnsToWatch << ": the loss itself asks at once";
        // The device stays lost and nobody answers: the requests add up in the queue.
        std::vector<size_t> queued, expected;
        for (unsigned lostTurn = 1; lostTurn <= turnsToWatch; ++lostTurn) {
            ASSERT_FALSE(turn()) << turnsToWatch;
            queued.push_back(repairRequestsQueued());
            expected.push_back(1 + lostTurn / REQUEST_AGAIN_TURNS);
        }
        EXPECT_EQ(queued, expected) << turnsToWatch;
        // Repaired, and drawing again.
        os().device.state = fake::DeviceState::NotReset;
        pumpMessages();
        ASSERT_FALSE(uiThreadHasDevice()) << turnsToWatch;
        ASSERT_FALSE(turn()) << turnsToWatch;
        EXPECT_EQ(repairRequestsQueued(), 0u) << turnsToWatch << ": asked while drawing";
    }
    // Counted in turns above; in time, the requests come about a quarter of a second apart.
    EXPECT_EQ(REQUEST_AGAIN_TURNS * LOST_TURN_MS, 256u);
}

// A request that comes when an earlier one has already repaired the device is old news: the render thread
// draws again by then, and the device, made without D3DCREATE_MULTITHREADED, must not be touched from the
// UI thread meanwhile.
TEST_F(DeviceLossTest, AStaleRepairRequestMakesNoDeviceCall) {
    // The same for one before any loss.
    ASSERT_FALSE(turn());
    win::PostMessageW(overlayWindow, WM_DEVICE_REQUEST, 0, 0);
    size_t from = os().calls.size();
    pumpMessages();
    ASSERT_EQ(repairRequestsTaken, 1u);
    EXPECT_EQ(callsOn(std::this_thread::get_id(), from, os().calls.size(),
                      [](const std::string& name) { return direct3dCalls.count(name); }),
              std::vector<std::string>{})
        << "before any loss";

    for (fake::DeviceState comeback : {fake::DeviceState::NotReset, fake::DeviceState::Operational}) {
        const std::string row = comeback == fake::DeviceState::NotReset ? "reset" : "back by itself";
        SetUp();
        turns = RenderTurns{};
        repairRequestsTaken = 0;
        os().device.script = {{"Present", 2, fake::DeviceState::Lost}};
        ASSERT_FALSE(turn()) << row;
        ASSERT_FALSE(turn()) << row;
        for (unsigned i = 0; i < REQUEST_AGAIN_TURNS; ++i)
            ASSERT_FALSE(turn()) << row;
        ASSERT_EQ(repairRequestsQueued(), 2u) << row;
        os().device.state = comeback;
        pumpMessages(1);
        ASSERT_FALSE(uiThreadHasDevice()) << row << ": the first request repairs";
        const size_t presents = os().device.presents;
        ASSERT_FALSE(turn()) << row;
        ASSERT_EQ(os().device.presents, presents + 1) << row << ": drawing again";

        from = os().calls.size();
        pumpMessages();
        EXPECT_EQ(repairRequestsTaken, 2u) << row;
        EXPECT_EQ(callsOn(std::this_thread::get_id(), from, os().calls.size(),
                          [](const std::string& name) { return direct3dCalls.count(name); }),
                  std::vector<std::string>{})
            << row;
        EXPECT_FALSE(uiThreadHasDevice()) << row;
        ASSERT_FALSE(turn()) << row;
        EXPECT_EQ(os().device.presents, presents + 2) << row;
    }
}

// Loss after loss, each repaired: every Reset is given the present parameters of the device's creation, not
// what an earlier Reset or the creation filled in (the back buffer's size), and every repair draws again.
TEST_F(DeviceLossTest, ThreeLossesInARowEachResetWithTheCreationParameters) {
    ASSERT_FALSE(turn());
    const std::vector<std::u16string> fourLines = shownTexts();
    ASSERT_EQ(fourLines.size(), 4u);
    for (size_t loss = 1; loss <= 3; ++loss) {
        // Lost at the next Present; resettable when the UI thread looks.
        os().device.script = {{"Present", os().device.methodCalls["Present"] + 1, fake::DeviceState::Lost},
                              {"TestCooperativeLevel", os().device.methodCalls["TestCooperativeLevel"] + 1,
                               fake::DeviceState::NotReset}};
        ASSERT_FALSE(turn()) << loss;
        ASSERT_TRUE(uiThreadHasDevice()) << loss;
        turnsUntilRepaired();
        ASSERT_EQ(os().device.resets.size(), loss);
        ASSERT_FALSE(turn()) << loss;
        EXPECT_EQ(shownTexts(), fourLines) << loss;
        EXPECT_EQ(os().device.renderStates.size(), 3u) << loss << ": the render states again";
    }
    for (const win::D3DPRESENT_PARAMETERS& given : os().device.resets)
        expectSameParameters(given, os().presentParameters.front());
}

TEST_F(DeviceLossTest, ADeviceThatComesBackByItselfDrawsAgainWithoutAReset) {
    os().device.script = {{"Present", 2, fake::DeviceState::Lost},
                          {"TestCooperativeLevel", 1, fake::DeviceState::Operational}};
    ASSERT_FALSE(turn());
    const std::vector<std::u16string> fourLines = shownTexts();
    ASSERT_FALSE(turn());
    ASSERT_TRUE(uiThreadHasDevice());
    pumpMessages();
    EXPECT_FALSE(uiThreadHasDevice());
    const size_t presentsBefore = os().device.presents;
    ASSERT_FALSE(turn());
    EXPECT_EQ(os().device.presents, presentsBefore + 1);
    EXPECT_EQ(shownTexts(), fourLines);
    ASSERT_EQ(fourLines.size(), 4u);
    EXPECT_TRUE(os().device.resets.empty());
    EXPECT_TRUE(os().device.releasedFonts.empty());
}

TEST_F(DeviceLossTest, TheGameGoingAwayWhileLostStillEndsTheProgram) {
    os().device.script = {{"Present", 1, fake::DeviceState::Lost}};
    ASSERT_FALSE(turn());
    os().processes.clear();
    const size_t from = os().calls.size();
    EXPECT_EQ(turn(), std::optional<win::UINT>(0));
    EXPECT_EQ(callsOn(render.id(), from, os().calls.size(),
                      [](const std::string& name) { return direct3dCalls.count(name); })
                  .size(),
              0u);
}

// Every message the overlay's procedure handles itself, and one it leaves to the default procedure, in
// every state the device can be in when the message comes: still lost, waiting for a reset, working again
// by itself, and waiting for a reset with the repair asked for twice.
TEST_F(DeviceLossTest, EveryMessageOfTheOverlayInEveryDeviceState) {
    enum class Message { Repair, Destroy, HitTest };
    struct State {
        const char* name;
        fake::DeviceState device;
        int repairRequests; // queued for the overlay besides the message under test
    } states[] = {
        {"lost", fake::DeviceState::Lost, 0},
        {"not reset", fake::DeviceState::NotReset, 0},
        {"working again", fake::DeviceState::Operational, 0},
        {"asked twice", fake::DeviceState::NotReset, 1},
    };
    for (const State& state : states) {
        for (Message message : {Message::Repair, Message::Destroy, Message::HitTest}) {
            const std::string row =
                std::string(state.name) + " / " + std::to_string(static_cast<int>(message));
            SetUp();
            turns = RenderTurns{};
            os().device.script = {{"Present", 2, fake::DeviceState::Lost}};
            ASSERT_FALSE(turn()) << row;
            const std::vector<std::u16string> fourLines = shownTexts();
            ASSERT_FALSE(turn()) << row;
            ASSERT_TRUE(uiThreadHasDevice()) << row;
            os().messageQueue.clear(); // the render thread's own request; each row posts what it tests
            os().device.state = state.device;

            const win::UINT id = message == Message::Repair    ? WM_DEVICE_REQUEST
                                 : message == Message::Destroy ? win::WM_DESTROY
                                                               : fake::WM_NCHITTEST;
            const win::LPARAM point = (10 << 16) | 10; // inside the overlay
            for (int i = 0; i < 1 + (message == Message::Repair ? state.repairRequests : 0); ++i)
                win::PostMessageW(overlayWindow, id, 0, point);
            win::MSG msg{};
            win::LRESULT answer = -5;
            while (!os().messageQueue.empty() && win::GetMessageW(&msg, nullptr, 0, 0) > 0)
                answer = win::DispatchMessageW(&msg);

            const bool repairs = message == Message::Repair && state.device != fake::DeviceState::Lost;
            const bool resets = repairs && state.device == fake::DeviceState::NotReset;
            EXPECT_EQ(answer, message == Message::HitTest ? fake::HTCLIENT : 0) << row;
            EXPECT_EQ(os().quitPosts, message == Message::Destroy ? 1 : 0) << row;
            EXPECT_EQ(uiThreadHasDevice(), !repairs) << row;
            // A device still lost is not reset, and its font keeps what it holds.
            EXPECT_EQ(os().device.resets.size(), resets ? 1u : 0u) << row;
            EXPECT_EQ(os().device.releasedFonts.empty(), true) << row;
            EXPECT_EQ(os().device.state, repairs ? fake::DeviceState::Operational : state.device) << row;

            // The next turn draws the four lines again when repaired, and nothing otherwise.
            const size_t presentsBefore = os().device.presents;
            ASSERT_FALSE(turn()) << row;
            EXPECT_EQ(os().device.presents, presentsBefore + (repairs ? 1 : 0)) << row;
            if (repairs) {
                EXPECT_EQ(shownTexts(), fourLines) << row;
            }
        }
    }
}

} // namespace
