// The attach sequence behind "初始化".
#include "app/attach.h"

#include "app/main_window.h"
#include "app/refresh_cycle.h"
#include "gameaccess/game_client.h"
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
    EXPECT_EQ(os().processOpens.size(), 1 + os().memoryReads);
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

TEST_F(AttachTest, MissingWindowAndModuleStoreZero) {
    os().addProcess(gamePid, "League of Legends.exe");
    check(maxHealth);
    attachToGame();
    EXPECT_EQ(gameAttachment.gameWindow, nullptr);
    EXPECT_EQ(gameAttachment.gameModuleBase, 0u);
    EXPECT_EQ(gameAttachment.playerRoot, 0x22F3564u);
    EXPECT_EQ(gameAttachment.clockAddress, 0x16A4698u);
    const fake::CreatedWindow* overlay = os().windowWithTitle(u"VORUZA");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->width, 0);
    EXPECT_EQ(overlay->height, 0);
}

TEST_F(AttachTest, NoDeviceStillEntersTheMessageLoop) {
    installGame(GameScenario{});
    os().failures["IDirect3D9_CreateDevice"] = {0};
    check(noTalent);
    attachToGame();
    EXPECT_TRUE(os().threads.empty());
    EXPECT_GE(os().countCalls("GetMessageW"), 1u);
}

// The game exits after the check of step 1 and before the lookup of step 2: the attach goes on with zeros,
// and the first refresh finds the game gone and ends the program before it reads anything.
TEST_F(AttachTest, TheGameExitingBetweenCheckAndLookupEndsTheProgramAtTheFirstRefresh) {
    installGame(GameScenario{});
    check(maxHealth);
    os().beforeSnapshot = {[](fake::Os&) {},
                           [](fake::Os& world) {
                               world.processes.clear();
                               world.topLevelWindows.clear();
                           }};
    attachToGame();
    EXPECT_EQ(gameAttachment.gameProcessId, 0u);
    EXPECT_EQ(gameAttachment.gameWindow, nullptr);
    EXPECT_EQ(gameAttachment.gameModuleBase, 0u);
    EXPECT_TRUE(os().openHandles.empty());
    ASSERT_EQ(os().threads.size(), 1u);

    const auto frameRoutine = reinterpret_cast<FrameRoutine>(os().threads[0].parameter);
    openScene();
    EXPECT_EQ(exitCodeOf(frameRoutine), std::optional<win::UINT>(0));
    EXPECT_EQ(os().memoryReads, 0u);
    EXPECT_TRUE(os().textDraws.empty());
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
