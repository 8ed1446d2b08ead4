// Game layout and state reset for the native tests.
#include "tests/test_support.h"

#include <cstdio>
#include <memory>

#include "app/attach.h"
#include "app/main_window.h"
#include "figures/game_values.h"
#include "overlay/device_handoff.h"
#include "overlay/game_place.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_window.h"
#include "overlay/see_through.h"
#include "overlay/text_panel.h"
#include "overlay/unseen_lines.h"

// Puts the fake operating system and the program's global records into a known state, and lays out
// game memory that the program's pointer chains can walk. A refresh test resets, installs a game
// from a GameScenario, points gameAttachment at it and opens a scene, and then calls a frame
// routine. The records are global, so one that is not reset here carries over into the next case.
// Calling fake::reset alone replaces the world but keeps what the program remembers.
void resetProgramState() {
    fake::reset();
    // Each record's start state as the program's own definition gives it.
    gameAttachment = GameAttachment{};
    // The target class outlives a target that fits no kind, so a leftover 1 would give the next
    // case a talent bonus.
    gameValues = GameValues{};
    textPanelState = TextPanelState{};
    overlayWindowState = OverlayWindowState{};
    overlayDeviceState = OverlayDeviceState{};
    // Rebuilt in place instead of assigned, so the address stays the same; no other thread may be
    // using the object here.
    std::destroy_at(&deviceHandoff);
    std::construct_at(&deviceHandoff);
    glassMargins = win::MARGINS{};
    std::destroy_at(&unseenLines);
    std::construct_at(&unseenLines);
    resetGamePlaceState();
    attachState = AttachState{};
    mainWindowState = MainWindowState{};
}

void openScene() {
    overlayDevice = reinterpret_cast<win::IDirect3DDevice9*>(0xDE7);
    // A marker value, which the call log shows as DrawTextW(0xF0).
    overlayFont = reinterpret_cast<win::ID3DXFont*>(0xF0);
    drawingFrame = true;
    win::IDirect3DDevice9_BeginScene(overlayDevice);
    // Drops the scene's own BeginScene, so the log starts with the calls under test.
    fake::os().calls.clear();
    fake::os().callThreads.clear();
}

// Only a process end becomes a value; other exceptions pass through, and RenderThread hands them
// to the test's thread.
std::optional<win::UINT> exitCodeOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const fake::ProcessTerminated& ended) {
        return ended.exitCode;
    }
    return std::nullopt;
}

std::string handleText(const void* handle) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lX",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)));
    return text;
}

void fake::PrintTo(const Activation& activation, std::ostream* out) {
    *out << handleText(activation.window) << " by " << activation.call;
}

void queueQuit() {
    win::MSG quit{};
    quit.message = win::WM_QUIT;
    fake::os().messageQueue.push_back(quit);
}

// Returns void because ASSERT macros need it; a failed one leaves only this helper, with frame
// unset.
void attachFromTheButton(FrameRoutine& frame) {
    queueQuit();
    // WM_COMMAND carries the control id in the low word and the notification in the high word.
    mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID | (win::WPARAM{win::BN_CLICKED} << 16), 0);
    ASSERT_NE(overlayWindow, nullptr);
    ASSERT_EQ(fake::os().activeWindow, overlayWindow);
    ASSERT_EQ(fake::os().threads.size(), 1u);
    frame = reinterpret_cast<FrameRoutine>(fake::os().threads[0].parameter);
}

// Copied field by field: a field missed here keeps GameScenario's default.
GameScenario gameScenarioOf(const gamesim::Scenario& s) {
    GameScenario g;
    g.attackDamage = s.attackDamage, g.critChance = s.critChance, g.lifeSteal = s.lifeSteal;
    g.armourPenFlat = s.armourPenFlat, g.armourPenPercent = s.armourPenPercent;
    g.ownMaxHealth = s.ownMaxHealth;
    g.targetArmour = s.targetArmour, g.targetStatAt10 = s.targetStat10, g.targetStatAt20 = s.targetStat20;
    g.targetStatAt28 = s.targetStat28, g.targetHealth = s.targetHealth, g.targetMaxHealth = s.targetMaxHealth;
    g.marker = s.marker, g.targetPresent = s.targetPresent, g.clockSeconds = s.clockSeconds;
    return g;
}

// Fits only a game installed at gameBase under gamePid.
GameAttachment installedGameAttachment() {
    return GameAttachment{gamePid, nullptr, gameBase, gameBase + 0x22F3564, gameBase + 0x16A4698};
}

void installGame(const GameScenario& s, uint32_t base, win::DWORD pid) {
    fake::Os& os = fake::os();
    fake::Process& game = os.addProcess(pid, "League of Legends.exe");
    game.modules = {{"ntdll.dll", 0x7C900000}, {"League of Legends.exe", base}};
    // An executable image starts with "MZ": the attach's first read.
    os.mapBytes(pid, base, {'M', 'Z'});
    os.addTopLevelWindow("RiotWindowClass", "League of Legends (TM) Client", win::RECT{200, 100, 1480, 820},
                         pid);

    // Blocks lie 0x1000 apart, so no field reaches the next one. Tests also use 0x10000000 and
    // 0x10003030 directly.
    const uint32_t player = 0x10000000, statsLink1 = 0x10001000, statsLink2 = 0x10002000, stats = 0x10003000,
                   healthLink = 0x10004000, health = 0x10005000, target = 0x10006000,
                   targetStats = 0x10007000, targetHealth = 0x10008000;
    auto pointer = [&](uint32_t at, uint32_t to) { os.writeInt32(pid, at, static_cast<int32_t>(to)); };
    auto value = [&](uint32_t at, float v) { os.writeFloat(pid, at, v); };

    pointer(base + 0x22F3564, player);
    pointer(player + 0x2C, statsLink1);
    pointer(statsLink1 + 0x4, statsLink2);
    pointer(statsLink2 + 0x10, stats);
    value(stats + 0x10, s.attackDamage);
    value(stats + 0x30, s.critChance);
    value(stats + 0x40, s.lifeSteal);
    value(stats + 0x58, s.armourPenFlat);
    value(stats + 0x5C, s.armourPenPercent);
    pointer(player + 0x24, healthLink);
    pointer(healthLink + 0x0, health);
    value(health + 0x9C, s.ownMaxHealth);
    // Without a target the chain continues from 0 into unmapped low addresses, so the target's
    // statistics read as 0.
    pointer(player + 0x78, s.targetPresent ? target : 0);
    pointer(target + 0x14, targetStats);
    value(targetStats + 0x8, s.targetArmour);
    value(targetStats + 0x10, s.targetStatAt10);
    value(targetStats + 0x20, s.targetStatAt20);
    value(targetStats + 0x28, s.targetStatAt28);
    pointer(target + 0x8, targetHealth);
    value(targetHealth + 0x8C, s.targetHealth);
    value(targetHealth + 0x90, s.targetMaxHealth);

    uint32_t link = 0x10009000;
    pointer(base + 0x2F689B0, link);
    // Each hop leads to the next block: 0x10009014 holds 0x1000A000, and after four hops the
    // marker lies at 0x1000D018.
    for (uint32_t offset : {0x14u, 0x70u, 0x494u, 0x94u}) {
        pointer(link + offset, link + 0x1000);
        link += 0x1000;
    }
    value(link + 0x18, s.marker);
    value(base + 0x16A4698, s.clockSeconds);
}

bool uiThreadHasDevice() {
    return !renderThreadHasDevice();
}
