// The attach sequence behind "初始化".
#include "app/attach.h"

#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/refresh_cycle.h"
#include "gameaccess/game_client.h"
#include "gameaccess/process_lookup.h"
#include "overlay/overlay_window.h"
#include "tests/test_support.h"

namespace {

// A window of the test's own whose procedure notes the radio boxes' states when the overlay's message loop
// dispatches a message to it.
constexpr win::UINT noteRadiosMessage = 0x8000;
std::vector<bool> radiosEnabledInTheLoop;

win::LRESULT WINAPI_CALL radioWatcher(win::HWND window, win::UINT message, win::WPARAM wParam,
                                      win::LPARAM lParam) {
    if (message != noteRadiosMessage) return win::DefWindowProcW(window, message, wParam, lParam);
    for (win::HWND radio : {talentRadios.maxHealthBonus, talentRadios.lowHealthBonus, talentRadios.noTalent})
        radiosEnabledInTheLoop.push_back(fake::os().window(radio)->enabled);
    return 0;
}

class AttachTest : public ProgramTest {
  public:
    void SetUp() override {
        ProgramTest::SetUp();
        maxHealth = addRadio(u"maxHealth");
        lowHealth = addRadio(u"lowHealth");
        noTalent = addRadio(u"noTalent");
        talentRadios = TalentRadios{maxHealth, lowHealth, noTalent};
        queueQuit(); // ends the overlay's message loop once an attach reaches it
    }
    win::HWND addRadio(const char16_t* name) {
        return win::CreateWindowExW(0, u"Button", name, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    void check(win::HWND radio) {
        for (win::HWND r : {maxHealth, lowHealth, noTalent})
            os().window(r)->checkState = r == radio;
    }
    bool enabled(win::HWND radio) { return os().window(radio)->enabled; }
    // The first message the overlay's loop will take asks the watcher for the radio boxes' states.
    void watchRadiosFromTheLoop() {
        radiosEnabledInTheLoop.clear();
        win::WNDCLASSEXW watcherClass{};
        watcherClass.cbSize = sizeof watcherClass;
        watcherClass.lpfnWndProc = radioWatcher;
        watcherClass.lpszClassName = u"RadioWatcher";
        win::RegisterClassExW(&watcherClass);
        win::MSG note{};
        note.hwnd =
            win::CreateWindowExW(0, u"RadioWatcher", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        note.message = noteRadiosMessage;
        os().messageQueue.push_front(note);
    }
    std::vector<std::string> enableCalls() { return os().callsStartingWith("EnableWindow"); }
    std::string disableCall(win::HWND w) { return "EnableWindow(" + handleText(w) + ", 0)"; }
    win::HWND maxHealth{}, lowHealth{}, noTalent{};
};

TEST_F(AttachTest, WithoutTheGameShowsTheTimedMessageAndStaysIdle) {
    check(maxHealth);
    os().calls.clear();
    attachToGame();
    ASSERT_EQ(os().messageBoxes.size(), 1u);
    EXPECT_EQ(os().messageBoxes[0].text, u"请在泉水内启动！");
    EXPECT_EQ(os().messageBoxes[0].caption, u"提示");
    EXPECT_EQ(os().messageBoxes[0].timeoutMs, 2000u);
    EXPECT_EQ(os().messageBoxes[0].type, 0u);
    EXPECT_EQ(os().messageBoxes[0].owner, nullptr);
    EXPECT_TRUE(enableCalls().empty());
    EXPECT_EQ(gameAttachment.gameProcessId, 0u);
    EXPECT_TRUE(os().windows.size() == 3u) << "no overlay";

    // A later press, with the game up, tries again from the start.
    installGame(GameScenario{});
    attachToGame();
    EXPECT_EQ(gameAttachment.gameProcessId, gamePid);
    EXPECT_NE(os().windowWithTitle(u"VORUZA"), nullptr);
}

// The attach keeps the old rule: a game check whose snapshot fails, or lists nothing, finds no game. The
// player is told as when the game is not running, and the next press attaches.
TEST_F(AttachTest, AFailedSnapshotAtTheCheckAsksForAnotherPress) {
    for (const char* failing : {"CreateToolhelp32Snapshot", "Process32First"}) {
        SetUp(); // a fresh program and world for each
        installGame(GameScenario{});
        check(maxHealth);
        os().failures[failing] = {1};
        attachToGame();
        ASSERT_EQ(os().messageBoxes.size(), 1u) << failing;
        EXPECT_EQ(os().messageBoxes[0].text, u"请在泉水内启动！") << failing;
        EXPECT_FALSE(attachedToGame) << failing;
        EXPECT_EQ(os().windowWithTitle(u"VORUZA"), nullptr) << failing;
        EXPECT_TRUE(os().openHandles.empty()) << failing;

        attachToGame();
        EXPECT_EQ(os().messageBoxes.size(), 1u) << failing;
        EXPECT_EQ(gameAttachment.gameProcessId, gamePid) << failing;
        EXPECT_NE(os().windowWithTitle(u"VORUZA"), nullptr) << failing;
    }
}

// A game the program may not read (running elevated, or protected) would give an overlay of zeros that look
// like figures: the attach stops with a word instead, and a later press tries again.
TEST_F(AttachTest, AGameThatRefusesReadingGetsTheBoxAndNothingElse) {
    const struct Case {
        const char* what;
        win::DWORD denied;
    } cases[] = {{"elevated", fake::EVERY_RIGHT}, {"reading alone refused", fake::PROCESS_VM_READ}};
    for (const Case& c : cases) {
        SetUp();
        installGame(GameScenario{});
        os().process(gamePid).deniedRights = c.denied;
        check(lowHealth);
        const size_t windowsBefore = os().windows.size();
        attachToGame();
        ASSERT_EQ(os().messageBoxes.size(), 1u) << c.what;
        EXPECT_EQ(os().messageBoxes[0].text,
                  u"游戏以更高的权限运行，本程序读取不到它的数据。请用“以管理员身份运行”启动本程序。")
            << c.what;
        EXPECT_EQ(os().messageBoxes[0].caption, u"提示") << c.what;
        EXPECT_EQ(os().messageBoxes[0].timeoutMs, 2000u) << c.what;
        EXPECT_EQ(os().messageBoxes[0].type, 0u) << c.what;
        EXPECT_EQ(os().messageBoxes[0].owner, nullptr) << c.what;
        EXPECT_FALSE(attachedToGame) << c.what;
        EXPECT_TRUE(enableCalls().empty()) << c.what;
        for (win::HWND radio : {maxHealth, lowHealth, noTalent})
            EXPECT_TRUE(enabled(radio)) << c.what;
        EXPECT_EQ(os().windows.size(), windowsBefore) << c.what << ": no overlay";
        EXPECT_TRUE(os().threads.empty()) << c.what;
        EXPECT_EQ(os().countCalls("IDirect3D9_CreateDevice"), 0u) << c.what;
        EXPECT_TRUE(os().openHandles.empty()) << c.what;
        EXPECT_TRUE(os().handleFaults.empty()) << c.what;

        // Started again with the rights the game has, the next press attaches.
        os().process(gamePid).deniedRights = 0;
        watchRadiosFromTheLoop();
        attachToGame();
        EXPECT_EQ(os().messageBoxes.size(), 1u) << c.what;
        EXPECT_TRUE(attachedToGame) << c.what;
        EXPECT_EQ(gameAttachment.gameModuleBase, gameBase) << c.what;
        EXPECT_EQ(radiosEnabledInTheLoop, (std::vector<bool>{false, true, false})) << c.what;
        EXPECT_NE(os().windowWithTitle(u"VORUZA"), nullptr) << c.what;
        EXPECT_EQ(os().threads.size(), 1u) << c.what;
        EXPECT_TRUE(os().openHandles.empty()) << c.what;
    }
}

// Every way an attach can end, one row each: the box the player gets (or none), what was created, the
// radio boxes' state, and a later press once the cause is gone. The overlay starts only on a game found
// whole (process id, window, module base) whose image reads "MZ"; otherwise nothing is created, the radio
// boxes stay enabled, and the box says what to do.
TEST_F(AttachTest, OutcomesOfAnAttach) {
    const std::u16string notReady = u"游戏已在运行，但还读取不到对局的数据。请进入对局后再点一次“初始化”。";
    const std::u16string blocked = u"游戏已在运行，但游戏的保护或安全软件拦截了本程序读取它的数据。"
                                   u"如是安全软件拦截，请在其中允许本程序后再点“初始化”。";
    const std::u16string runAsAdministrator =
        u"游戏以更高的权限运行，本程序读取不到它的数据。请用“以管理员身份运行”启动本程序。";
    const std::u16string protectedGame =
        u"游戏受到保护、由另一个账户启动，或安全软件阻止了读取，本程序读取不到它的"
        u"数据。本程序已经以管理员身份运行，以管理员身份运行也解决不了这个问题。";
    const std::u16string sixtyFourBit =
        u"游戏客户端是 64 位的，本程序只能读取 32 位游戏客户端的数据，再点“初始化”也没有用。";
    using Change = std::function<void(fake::Os&)>;
    const Change nothing = [](fake::Os&) {};
    const auto game = [](fake::Os& world) -> fake::Process& { return world.process(gamePid); };
    const struct Row {
        const char* what;
        Change cause;            // made after the game is installed, before the first press
        std::u16string box;      // empty: none, and the first press attaches
        size_t moduleSnapshots;  // taken by the first press
        bool elevationAsked;     // whether the first press asked the own token
        Change cure;             // undoes the cause before the second press
        size_t bitnessOpens = 0; // opens of the first press that ask the limited query right, alone
    } rows[] = {
        {"a transient ERROR_BAD_LENGTH: taken again, and attached",
         [&](fake::Os& w) { game(w).moduleSnapshotsBusy = MODULE_SNAPSHOT_TRIES - 1; }, u"",
         MODULE_SNAPSHOT_TRIES, false, nothing},
        {"a persistent ERROR_BAD_LENGTH", [&](fake::Os& w) { game(w).moduleSnapshotsBusy = 1000; }, notReady,
         MODULE_SNAPSHOT_TRIES, false, [&](fake::Os& w) { game(w).moduleSnapshotsBusy = 0; }},
        {"process id 0: the id lookup's snapshot fails",
         [](fake::Os& w) { w.failures["CreateToolhelp32Snapshot"] = {2}; }, notReady, 0, false, nothing},
        {"no window", [](fake::Os& w) { w.removeTopLevelWindow(w.topLevelWindows.front().handle); }, notReady,
         0, false,
         [](fake::Os& w) {
             w.addTopLevelWindow("RiotWindowClass", "League of Legends (TM) Client", {200, 100, 1480, 820},
                                 gamePid);
         }},
        // No overlay of no size: a device cannot be made for one.
        {"a window as short as its caption: a client area of no height, not minimised",
         [](fake::Os& w) {
             w.placeWindow(w.topLevelWindows.front().handle, {200, 100, 1480, 100});
         },
         notReady, 1, false,
         [](fake::Os& w) {
             w.placeWindow(w.topLevelWindows.front().handle, {200, 100, 1480, 820});
         }},
        {"a client area that cannot be read, not minimised",
         [](fake::Os& w) { w.failures["GetClientRect"] = {0}; }, notReady, 1, false,
         [](fake::Os& w) { w.failures.erase("GetClientRect"); }},
        {"no module", [&](fake::Os& w) { game(w).modules.pop_back(); }, notReady, 1, false,
         [&](fake::Os& w) {
             game(w).modules.push_back({"League of Legends.exe", gameBase});
         }},
        {"reads refused after a good open: a driver takes the read right off the handle",
         [&](fake::Os& w) { game(w).strippedRights = fake::PROCESS_VM_READ; }, blocked, 1, false,
         [&](fake::Os& w) { game(w).strippedRights = 0; }},
        {"the first read fails: the image's first bytes cannot be read",
         [&](fake::Os& w) { game(w).memory.erase(gameBase); }, blocked, 1, false,
         [&](fake::Os& w) {
             w.mapBytes(gamePid, gameBase, {'M', 'Z'});
         }},
        {"the first read gives no image: security software answers the reads with zeros",
         [&](fake::Os& w) {
             w.mapBytes(gamePid, gameBase, {0, 0});
         },
         blocked, 1, false,
         [&](fake::Os& w) {
             w.mapBytes(gamePid, gameBase, {'M', 'Z'});
         }},
        {"the image's mark is \"M\" and then another byte",
         [&](fake::Os& w) {
             w.mapBytes(gamePid, gameBase, {'M', 'X'});
         },
         blocked, 1, false,
         [&](fake::Os& w) {
             w.mapBytes(gamePid, gameBase, {'M', 'Z'});
         }},
        {"the image's mark is another byte and then \"Z\"",
         [&](fake::Os& w) {
             w.mapBytes(gamePid, gameBase, {'N', 'Z'});
         },
         blocked, 1, false,
         [&](fake::Os& w) {
             w.mapBytes(gamePid, gameBase, {'M', 'Z'});
         }},
        // Windows fails an open of a process that is gone with ERROR_INVALID_PARAMETER: no right would help.
        {"the game exits between the module lookup and the open",
         [](fake::Os& w) {
             w.worldChanges.push_back({"OpenProcess", w.callCounts["OpenProcess"] + 1, [](fake::Os& world) {
                                           world.endProcess(gamePid);
                                           world.removeTopLevelWindow(world.topLevelWindows.front().handle);
                                       }});
         },
         notReady, 1, false, [](fake::Os&) { installGame(GameScenario{}); }},
        {"open refused, not elevated", [&](fake::Os& w) { game(w).deniedRights = fake::EVERY_RIGHT; },
         runAsAdministrator, 1, true, [&](fake::Os& w) { game(w).deniedRights = 0; }},
        {"open refused, elevated",
         [&](fake::Os& w) {
             game(w).deniedRights = fake::PROCESS_VM_READ; // protected: no read right for anyone
             w.ownProcessElevated = true;
         },
         protectedGame, 1, true, [&](fake::Os& w) { game(w).deniedRights = 0; }},
        {"open refused, elevated: another account started the game",
         [&](fake::Os& w) {
             game(w).deniedRights = fake::OTHER_ACCOUNT_DENIES;
             w.ownProcessElevated = true;
         },
         protectedGame, 1, true, [&](fake::Os& w) { game(w).deniedRights = 0; }},
        {"two game processes, the window's owner listed second: a last match's client, readable too",
         [](fake::Os& w) {
             w.addProcess(999, "League of Legends.exe", 0).modules = {{"League of Legends.exe", 0x01000000}};
             w.mapBytes(999, 0x01000000, {'M', 'Z'});
         },
         u"", 1, false, nothing},
        {"a window whose owner has another image name",
         [](fake::Os& w) {
             w.addProcess(555, "Launcher.exe");
             w.topLevelWindows.front().processId = 555;
         },
         notReady, 0, false, [](fake::Os& w) { w.topLevelWindows.front().processId = gamePid; }},
        {"a 64-bit game: the query asked once, and no snapshot taken again",
         [&](fake::Os& w) { game(w).sixtyFourBit = true; }, sixtyFourBit, 1, false,
         [&](fake::Os& w) { game(w).sixtyFourBit = false; }, 1},
        {"a 32-bit game still starting: ERROR_PARTIAL_COPY, then a good snapshot",
         [&](fake::Os& w) { game(w).moduleSnapshotsStarting = 1; }, u"", 2, false, nothing, 1},
        {"ERROR_PARTIAL_COPY for ever on a 32-bit game",
         [&](fake::Os& w) { game(w).moduleSnapshotsStarting = 1000; }, notReady, MODULE_SNAPSHOT_TRIES, false,
         [&](fake::Os& w) { game(w).moduleSnapshotsStarting = 0; }, 1},
        {"a 64-bit game on Windows on ARM, where IsWow64Process says this program runs natively",
         [&](fake::Os& w) {
             game(w).sixtyFourBit = true;
             w.nativeMachine = win::IMAGE_FILE_MACHINE_ARM64;
         },
         sixtyFourBit, 1, false, [&](fake::Os& w) { game(w).sixtyFourBit = false; }, 1},
        {"a 64-bit game before Windows 10: IsWow64Process2 missing, IsWow64Process answers",
         [&](fake::Os& w) {
             game(w).sixtyFourBit = true;
             w.absentFunctions.insert("IsWow64Process2");
         },
         sixtyFourBit, 1, false, [&](fake::Os& w) { game(w).sixtyFourBit = false; }, 1},
        {"IsWow64Process2 and IsWow64Process missing: the game is not known to be 64-bit",
         [&](fake::Os& w) {
             game(w).sixtyFourBit = true;
             w.absentFunctions.insert({"IsWow64Process2", "IsWow64Process"});
         },
         notReady, MODULE_SNAPSHOT_TRIES, false, [&](fake::Os& w) { game(w).sixtyFourBit = false; }},
        {"the query open refused: the game is not known to be 64-bit",
         [&](fake::Os& w) {
             game(w).sixtyFourBit = true;
             game(w).deniedRights = win::PROCESS_QUERY_LIMITED_INFORMATION;
         },
         notReady, MODULE_SNAPSHOT_TRIES, false,
         [&](fake::Os& w) {
             game(w).sixtyFourBit = false;
             game(w).deniedRights = 0;
         },
         1},
        {"on a 32-bit Windows: ERROR_PARTIAL_COPY, and no query open",
         [&](fake::Os& w) {
             w.nativeMachine = win::IMAGE_FILE_MACHINE_I386;
             game(w).moduleSnapshotsStarting = 1000;
         },
         notReady, MODULE_SNAPSHOT_TRIES, false, [&](fake::Os& w) { game(w).moduleSnapshotsStarting = 0; }},
        {"on a 32-bit Windows without IsWow64Process2: ERROR_PARTIAL_COPY, and no query open",
         [&](fake::Os& w) {
             w.nativeMachine = win::IMAGE_FILE_MACHINE_I386;
             w.absentFunctions.insert("IsWow64Process2");
             game(w).moduleSnapshotsStarting = 1000;
         },
         notReady, MODULE_SNAPSHOT_TRIES, false, [&](fake::Os& w) { game(w).moduleSnapshotsStarting = 0; }},
    };
    for (const Row& row : rows) {
        SetUp();
        installGame(GameScenario{});
        check(maxHealth);
        row.cause(os());
        const bool attaches = row.box.empty();
        if (attaches) watchRadiosFromTheLoop();
        os().calls.clear();
        attachToGame();

        EXPECT_EQ(os().countCalls("CreateToolhelp32Snapshot(0x8"), row.moduleSnapshots) << row.what;
        EXPECT_EQ(os().countCalls("OpenProcessToken"), row.elevationAsked ? 1u : 0u) << row.what;
        EXPECT_TRUE(os().openHandles.empty()) << row.what;
        EXPECT_TRUE(os().handleFaults.empty()) << row.what;
        // Every open asks one right alone: reading, or, only after ERROR_PARTIAL_COPY, the bitness.
        size_t bitnessOpens = 0;
        for (const fake::ProcessOpen& open : os().processOpens) {
            EXPECT_TRUE(open.access == fake::PROCESS_VM_READ ||
                        open.access == win::PROCESS_QUERY_LIMITED_INFORMATION)
                << row.what << ": 0x" << std::hex << open.access;
            bitnessOpens += open.access == win::PROCESS_QUERY_LIMITED_INFORMATION;
        }
        EXPECT_EQ(bitnessOpens, row.bitnessOpens) << row.what;
        if (attaches) {
            EXPECT_TRUE(os().messageBoxes.empty()) << row.what;
            EXPECT_TRUE(attachedToGame) << row.what;
            EXPECT_EQ(gameAttachment.gameProcessId, gamePid) << row.what;
            EXPECT_EQ(gameAttachment.gameModuleBase, gameBase) << row.what;
            EXPECT_NE(os().windowWithTitle(u"VORUZA"), nullptr) << row.what;
            EXPECT_EQ(os().threads.size(), 1u) << row.what;
            EXPECT_EQ(radiosEnabledInTheLoop, (std::vector<bool>{true, false, false})) << row.what;
            continue;
        }
        ASSERT_EQ(os().messageBoxes.size(), 1u) << row.what;
        EXPECT_EQ(os().messageBoxes[0].text, row.box) << row.what;
        EXPECT_EQ(os().messageBoxes[0].caption, u"提示") << row.what;
        EXPECT_EQ(os().messageBoxes[0].timeoutMs, 2000u) << row.what;
        EXPECT_EQ(os().messageBoxes[0].type, 0u) << row.what;
        EXPECT_EQ(os().messageBoxes[0].owner, nullptr) << row.what;
        // Nothing created: no overlay, no device, no render thread, no message loop; the radio boxes as
        // they were.
        EXPECT_FALSE(attachedToGame) << row.what;
        EXPECT_EQ(os().windowWithTitle(u"VORUZA"), nullptr) << row.what;
        EXPECT_EQ(os().countCalls("RegisterClassExW"), 0u) << row.what;
        EXPECT_EQ(os().countCalls("IDirect3D9_CreateDevice"), 0u) << row.what;
        EXPECT_TRUE(os().threads.empty()) << row.what;
        EXPECT_EQ(os().countCalls("GetMessageW"), 0u) << row.what;
        EXPECT_TRUE(enableCalls().empty()) << row.what;
        for (win::HWND radio : {maxHealth, lowHealth, noTalent})
            EXPECT_TRUE(enabled(radio)) << row.what;

        // Once the cause is gone, a later press attaches.
        row.cure(os());
        watchRadiosFromTheLoop();
        attachToGame();
        EXPECT_EQ(os().messageBoxes.size(), 1u) << row.what << ": second press";
        EXPECT_TRUE(attachedToGame) << row.what << ": second press";
        EXPECT_EQ(gameAttachment.gameProcessId, gamePid) << row.what << ": second press";
        EXPECT_EQ(gameAttachment.gameModuleBase, gameBase) << row.what << ": second press";
        EXPECT_NE(os().windowWithTitle(u"VORUZA"), nullptr) << row.what << ": second press";
        EXPECT_EQ(os().threads.size(), 1u) << row.what << ": second press";
        EXPECT_EQ(radiosEnabledInTheLoop, (std::vector<bool>{true, false, false}))
            << row.what << ": second press";
        EXPECT_TRUE(os().openHandles.empty()) << row.what << ": second press";
    }
}

// The check opens the game for reading alone, as every read of a refresh does.
TEST_F(AttachTest, EveryOpenOfTheAttachAndARefreshAsksToReadOnly) {
    installGame(GameScenario{});
    check(maxHealth);
    attachToGame();
    ASSERT_EQ(os().threads.size(), 1u);
    ASSERT_EQ(os().processOpens.size(), 1u) << "the attach's check";
    openScene();
    const auto refresh = reinterpret_cast<FrameRoutine>(os().threads[0].parameter);
    ASSERT_EQ(exitCodeOf(refresh), std::nullopt);
    // The attach's check and its first read share one open; every read of the refresh has its own.
    EXPECT_EQ(os().processOpens.size(), os().memoryReads);
    // A refresh whose module snapshots fail with ERROR_PARTIAL_COPY does not ask the game's bitness.
    os().process(gamePid).moduleSnapshotsStarting = 1000;
    ASSERT_EQ(exitCodeOf(refresh), std::nullopt);
    EXPECT_EQ(os().countCalls("IsWow64Process"), 0u);
    for (const fake::ProcessOpen& open : os().processOpens) {
        EXPECT_EQ(open.id, gamePid);
        EXPECT_EQ(open.access, fake::PROCESS_VM_READ);
        EXPECT_NE(open.handle, nullptr);
    }
    EXPECT_TRUE(os().openHandles.empty());
}

TEST_F(AttachTest, FillsTheAttachmentAndHandsTheCheckedTalentToTheOverlay) {
    installGame(GameScenario{});
    struct Case {
        win::HWND AttachTest::*checked;
        win::HWND AttachTest::*firstDisabled;
        win::HWND AttachTest::*secondDisabled;
        FrameRoutine routine;
    } cases[] = {
        {&AttachTest::maxHealth, &AttachTest::lowHealth, &AttachTest::noTalent, refreshMaxHealthBonus},
        {&AttachTest::lowHealth, &AttachTest::maxHealth, &AttachTest::noTalent, refreshLowHealthBonus},
        {&AttachTest::noTalent, &AttachTest::lowHealth, &AttachTest::maxHealth, refreshNoTalent},
    };
    for (const Case& c : cases) {
        SetUp();
        installGame(GameScenario{});
        check(this->*c.checked);
        watchRadiosFromTheLoop();
        attachToGame();
        // Only the chosen box is still enabled by the time the overlay's loop runs.
        EXPECT_EQ(radiosEnabledInTheLoop,
                  (std::vector<bool>{maxHealth == this->*c.checked, lowHealth == this->*c.checked,
                                     noTalent == this->*c.checked}));
        EXPECT_EQ(gameAttachment.gameProcessId, gamePid);
        EXPECT_EQ(gameAttachment.gameWindow, os().topLevelWindows.front().handle);
        EXPECT_EQ(gameAttachment.gameModuleBase, gameBase);
        EXPECT_EQ(gameAttachment.playerRoot, gameBase + 0x22F3564);
        EXPECT_EQ(gameAttachment.clockAddress, gameBase + 0x16A4698);
        EXPECT_EQ(enableCalls(), (std::vector<std::string>{disableCall(this->*c.firstDisabled),
                                                           disableCall(this->*c.secondDisabled)}));
        EXPECT_TRUE(enabled(this->*c.checked));
        const fake::CreatedWindow* overlay = os().windowWithTitle(u"VORUZA");
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->width, 1280);
        EXPECT_EQ(overlay->height, 720);
        EXPECT_EQ(overlayWindow, overlay->handle);
        ASSERT_EQ(os().threads.size(), 1u);
        EXPECT_EQ(os().threads[0].parameter, reinterpret_cast<void*>(c.routine));
        EXPECT_GE(os().countCalls("GetMessageW"), 1u) << "the message loop runs";
        EXPECT_TRUE(os().openHandles.empty());
    }
}

TEST_F(AttachTest, SnapshotsInTheirOrderAndFlags) {
    installGame(GameScenario{});
    check(maxHealth);
    attachToGame();
    EXPECT_EQ(
        os().callsStartingWith("CreateToolhelp32Snapshot"),
        (std::vector<std::string>{"CreateToolhelp32Snapshot(0xF, 0x0)", "CreateToolhelp32Snapshot(0x2, 0x0)",
                                  "CreateToolhelp32Snapshot(0x8, 0x4D2)"}));
}

TEST_F(AttachTest, SecondPressWhileAttachedIsIgnored) {
    installGame(GameScenario{});
    check(lowHealth);
    attachToGame();
    const size_t callsBefore = os().calls.size();
    attachToGame();
    EXPECT_EQ(os().calls.size(), callsBefore);
    EXPECT_EQ(os().threads.size(), 1u);
}

TEST_F(AttachTest, HighModuleBaseWrapsTheRoots) {
    installGame(GameScenario{}, 0xFE000000);
    check(maxHealth);
    attachToGame();
    EXPECT_EQ(gameAttachment.playerRoot, 0x002F3564u);
    EXPECT_EQ(gameAttachment.clockAddress, 0xFF6A4698u);
}

// The lookups still store what they found, 0 included; but no overlay is made from it.
TEST_F(AttachTest, MissingWindowAndModuleStoreZero) {
    os().addProcess(gamePid, "League of Legends.exe");
    check(maxHealth);
    attachToGame();
    EXPECT_EQ(gameAttachment.gameWindow, nullptr);
    EXPECT_EQ(gameAttachment.gameModuleBase, 0u);
    EXPECT_EQ(gameAttachment.playerRoot, 0x22F3564u);
    EXPECT_EQ(gameAttachment.clockAddress, 0x16A4698u);
    EXPECT_EQ(os().windowWithTitle(u"VORUZA"), nullptr);
    ASSERT_EQ(os().messageBoxes.size(), 1u);
    EXPECT_EQ(os().messageBoxes[0].text,
              u"游戏已在运行，但还读取不到对局的数据。请进入对局后再点一次“初始化”。");
}

// The game exits after the check of step 1: before its window is looked up, or between that and the snapshot
// that confirms the window's owner. The attach finds no process, and stops with the box rather than starting
// an overlay that the first refresh would end.
TEST_F(AttachTest, TheGameExitingBetweenCheckAndLookupGetsTheBoxAndNoOverlay) {
    const auto gameEnds = [](fake::Os& world) {
        world.endProcess(gamePid);
        world.removeTopLevelWindow(world.topLevelWindows.front().handle);
    };
    for (bool beforeTheWindow : {true, false}) {
        SCOPED_TRACE(beforeTheWindow ? "before the window lookup" : "before the owner's snapshot");
        SetUp();
        installGame(GameScenario{});
        const win::HWND gameWindow = os().topLevelWindows.front().handle;
        check(maxHealth);
        if (beforeTheWindow)
            os().worldChanges = {{"FindWindowExA", 1, gameEnds}};
        else
            os().beforeSnapshot = {[](fake::Os&) {}, gameEnds};
        attachToGame();
        EXPECT_EQ(gameAttachment.gameProcessId, 0u);
        // Stored as found.
        EXPECT_EQ(gameAttachment.gameWindow, beforeTheWindow ? nullptr : gameWindow);
        EXPECT_EQ(gameAttachment.gameModuleBase, 0u);
        EXPECT_TRUE(os().openHandles.empty());
        EXPECT_TRUE(os().threads.empty());
        EXPECT_EQ(os().windowWithTitle(u"VORUZA"), nullptr);
        EXPECT_FALSE(attachedToGame);
        EXPECT_EQ(os().memoryReads, 0u);
        ASSERT_EQ(os().messageBoxes.size(), 1u);
        EXPECT_EQ(os().messageBoxes[0].text,
                  u"游戏已在运行，但还读取不到对局的数据。请进入对局后再点一次“初始化”。");
    }
}

// Which window is active after each step of an attach from the main window's loop: the press, the overlay's
// creation, its loop. Only the overlay's ShowWindow moves the activation, to the overlay: it is moved into
// the top-most band without being activated, and nothing else the attach calls activates a window.
TEST_F(AttachTest, OnlyShowingTheOverlayActivatesIt) {
    for (bool gameActive : {true, false}) {
        resetProgramState();
        installGame(GameScenario{});
        createMainWindow(); // activated by its own ShowWindow, the first
        if (gameActive) os().activeWindow = os().topLevelWindows.front().handle;
        const win::HWND before = os().activeWindow;
        os().activations.clear();
        // Noted once the press has done its lookups (just before the overlay's class is registered), once the
        // overlay is made (when its loop first asks for a message) and once both loops have ended.
        std::vector<win::HWND> active;
        const auto note = [&](fake::Os& world) { active.push_back(world.activeWindow); };
        os().worldChanges = {{"RegisterClassExW", 2, note}, {"GetMessageW", 2, note}};
        win::MSG press{};
        press.hwnd = mainWindow;
        press.message = win::WM_COMMAND;
        press.wParam = ATTACH_BUTTON_ID | (win::WPARAM{win::BN_CLICKED} << 16);
        os().messageQueue.push_back(press);
        queueQuit(); // for the overlay's loop, then one for the main window's
        queueQuit();
        runMainLoop();
        note(os());
        ASSERT_NE(overlayWindow, nullptr);
        EXPECT_EQ(active, (std::vector<win::HWND>{before, overlayWindow, overlayWindow})) << gameActive;
        EXPECT_EQ(os().activations, (std::vector<fake::Activation>{{overlayWindow, "ShowWindow"}}))
            << gameActive;
    }
}

} // namespace
