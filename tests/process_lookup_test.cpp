// Process, window and module lookups; ending the own process; the timed message box.
#include "gameaccess/process_lookup.h"

#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace {

TEST(ToLowerAscii, FoldsOnlyAsciiCapitalsAndKeepsDoubleByteCharactersWhole) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"League of Legends.EXE", "league of legends.exe"},
        {"@[`{", "@[`{"},                    // neighbours of the letter ranges stay
        {"\xB0\x41Z", "\xB0\x41z"},          // trail byte 'A' is part of the character
        {"\x80\x41Z", "\x80\x41z"},          // 0x80 is the lowest lead byte
        {"\x7F\x41Z", "\x7F\x61z"},          // 0x7F is a character of its own
        {"\xB0", "\xB0"},                    // a lead byte at the very end
        {std::string("\xB0\0Q", 3), "\xB0"}, // a zero trail byte ends the text
        {"", ""},
        // At the end of a name: a trail byte that is the last byte stays; a lead byte that is the last
        // byte stands alone; a zero trail byte that is the last byte ends the text.
        {"A\xB0\x41", "a\xB0\x41"},
        {"A\xB0", "a\xB0"},
        {std::string("A\xB0\0", 3), "a\xB0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toLowerAscii(c.text), c.expected) << c.text;
    // A name is a view into a longer field: nothing past its end is read, not even as a trail byte.
    const char field[] = "A\xB0Q";
    EXPECT_EQ(toLowerAscii(std::string_view(field, 2)), "a\xB0");
    EXPECT_EQ(toLowerAscii(std::string_view(field, 3)), "a\xB0Q");
    // A name that ends where its storage ends: a look past the lead byte is an overflow that the sanitizer
    // build reports.
    const std::vector<char> exact = {'A', '\xB0'};
    EXPECT_EQ(toLowerAscii(std::string_view(exact.data(), exact.size())), "a\xB0");
}

class ProcessLookupTest : public ProgramTest {};

TEST_F(ProcessLookupTest, ImageNameMatchesWithoutRegardToAsciiCase) {
    os().addProcess(4, "System");
    os().addProcess(77, "LEAGUE OF LEGENDS.exe");
    EXPECT_TRUE(isProcessRunning("League of Legends.exe"));
    EXPECT_EQ(findProcessId("League of Legends.exe"), 77u);
    EXPECT_EQ(os().callsStartingWith("CreateToolhelp32Snapshot"),
              (std::vector<std::string>{"CreateToolhelp32Snapshot(0xF, 0x0)",
                                        "CreateToolhelp32Snapshot(0x2, 0x0)"}));
    EXPECT_TRUE(os().openHandles.empty());
}

TEST_F(ProcessLookupTest, FirstMatchInSnapshotOrderEndsTheWalk) {
    os().addProcess(31, "league of legends.exe");
    os().addProcess(32, "League of Legends.exe");
    EXPECT_EQ(findProcessId("League of Legends.exe"), 31u);
    EXPECT_EQ(os().countCalls("Process32Next"), 0u);
    EXPECT_TRUE(os().openHandles.empty());
}

TEST_F(ProcessLookupTest, DoubleByteNamesMustMatchByteForByte) {
    // A byte from 0x80 up leads a double-byte character, whose trail byte is not folded even when it is a
    // capital letter; 0x7F is a character of its own, so the 'A' after it is one too.
    struct Case {
        std::string running, asked;
        bool found;
    } cases[] = {
        {"\xD3\xCE\xCF\xB7.exe", "\xD3\xEE\xCF\xB7.exe", false},
        {"\xD3\xCE\xCF\xB7.exe", "\xD3\xCE\xCF\xB7.EXE", true},
        {"\xB0\x41.exe", "\xB0\x61.exe", false},
        {"\x80\x41.exe", "\x80\x61.exe", false},
        {"\x80\x41.exe", "\x80\x41.EXE", true},
        {"\xFF\x5A.exe", "\xFF\x7A.exe", false},
        {"\x7F\x41.exe", "\x7F\x61.exe", true},
    };
    for (const Case& c : cases) {
        resetProgramState();
        os().addProcess(5, c.running);
        EXPECT_EQ(isProcessRunning(c.asked), c.found) << c.running << " asked as " << c.asked;
        EXPECT_EQ(findProcessId(c.asked), c.found ? 5u : 0u) << c.running << " asked as " << c.asked;
    }
}

TEST_F(ProcessLookupTest, NoMatchOrNoSnapshotGivesFalseAndZero) {
    os().addProcess(4, "System");
    EXPECT_FALSE(isProcessRunning("League of Legends.exe"));
    EXPECT_EQ(findProcessId("League of Legends.exe"), 0u);
    EXPECT_EQ(os().countCalls("CloseHandle"), 2u);
    EXPECT_TRUE(os().openHandles.empty());

    os().addProcess(9, "League of Legends.exe");
    os().snapshotsFail = true;
    EXPECT_FALSE(isProcessRunning("League of Legends.exe"));
    EXPECT_EQ(findProcessId("League of Legends.exe"), 0u);
}

// Only a snapshot that was taken and walked answers; the caller is in every one, so its first entry is
// always there.
TEST_F(ProcessLookupTest, PresenceIsUnknownWhenTheSnapshotFailsOrListsNothing) {
    struct Case {
        const char* what;
        bool gameRunning;
        const char* failing; // null: nothing fails
        ProcessPresence presence;
    } cases[] = {
        {"listed", true, nullptr, ProcessPresence::Running},
        {"not listed", false, nullptr, ProcessPresence::Absent},
        {"no snapshot", true, "CreateToolhelp32Snapshot", ProcessPresence::Unknown},
        {"no snapshot, no game", false, "CreateToolhelp32Snapshot", ProcessPresence::Unknown},
        {"no first entry", true, "Process32First", ProcessPresence::Unknown},
        {"no first entry, no game", false, "Process32First", ProcessPresence::Unknown},
    };
    for (const Case& c : cases) {
        resetProgramState();
        if (c.gameRunning) os().addProcess(9, "League of Legends.exe");
        if (c.failing != nullptr) os().failures[c.failing] = {0};
        EXPECT_EQ(processPresence("League of Legends.exe"), c.presence) << c.what;
        EXPECT_EQ(isProcessRunning("League of Legends.exe"), c.presence == ProcessPresence::Running)
            << c.what;
        EXPECT_TRUE(os().openHandles.empty()) << c.what;
    }
}

TEST_F(ProcessLookupTest, ImageNameIsReadUpTo256Bytes) {
    // A name that fills the whole field is compared by its first 256 bytes only.
    std::string longName(300, 'a');
    os().addProcess(11, longName);
    EXPECT_TRUE(isProcessRunning(std::string(256, 'a')));
    EXPECT_FALSE(isProcessRunning(std::string(257, 'a')));
}

TEST_F(ProcessLookupTest, ModuleNameIsCaseSensitive) {
    installGame(GameScenario{});
    EXPECT_EQ(findModuleBase(gamePid, "League of Legends.exe"), gameBase);
    EXPECT_EQ(findModuleBase(gamePid, "league of legends.exe"), 0u);
    EXPECT_EQ(findModuleBase(gamePid, "d3d9.dll"), 0u);
    EXPECT_EQ(os().callsStartingWith("CreateToolhelp32Snapshot").front(),
              "CreateToolhelp32Snapshot(0x8, 0x4D2)");
    EXPECT_TRUE(os().openHandles.empty());
}

TEST_F(ProcessLookupTest, ModuleLookupWithoutProcessTakesNoSnapshot) {
    installGame(GameScenario{});
    EXPECT_EQ(findModuleBase(0, "League of Legends.exe"), 0u);
    EXPECT_TRUE(os().calls.empty());
    // A process that cannot be snapshot gives 0 as well.
    EXPECT_EQ(findModuleBase(999, "League of Legends.exe"), 0u);
}

TEST_F(ProcessLookupTest, ZeroModuleBaseEndsTheWalk) {
    fake::Process& p = os().addProcess(50, "League of Legends.exe");
    p.modules = {{"a.dll", 0x10000000}, {"broken.dll", 0}, {"League of Legends.exe", 0x400000}};
    EXPECT_EQ(findModuleBase(50, "League of Legends.exe"), 0u);
    EXPECT_EQ(os().countCalls("Module32Next"), 1u);
    EXPECT_TRUE(os().openHandles.empty());
}

TEST_F(ProcessLookupTest, HighModuleBaseIsKeptWhole) {
    fake::Process& p = os().addProcess(50, "League of Legends.exe");
    p.modules = {{"League of Legends.exe", 0xFE000000}};
    EXPECT_EQ(findModuleBase(50, "League of Legends.exe"), 0xFE000000u);
}

// Windows asks for another module snapshot while it answers ERROR_BAD_LENGTH; every other failure is an
// answer (no module), and one of them, a refusal, is told apart.
TEST_F(ProcessLookupTest, ModuleSnapshotIsTakenAgainOnlyWhileWindowsAsks) {
    const struct Row {
        const char* what;
        size_t busy;                 // snapshots that fail with ERROR_BAD_LENGTH before one works
        win::DWORD denied, stripped; // rights the game refuses, or a driver takes off its handles
        size_t taken;
        RemoteAddress base;
        bool listingRefused;
    } rows[] = {
        {"listed at once", 0, 0, 0, 1, gameBase, false},
        {"busy once", 1, 0, 0, 2, gameBase, false},
        {"busy for all but the last try", MODULE_SNAPSHOT_TRIES - 1, 0, 0, MODULE_SNAPSHOT_TRIES, gameBase,
         false},
        {"busy for every try", MODULE_SNAPSHOT_TRIES, 0, 0, MODULE_SNAPSHOT_TRIES, 0, false},
        {"busy for good", 1000, 0, 0, MODULE_SNAPSHOT_TRIES, 0, false},
        {"refused: elevated", 0, fake::EVERY_RIGHT, 0, 1, 0, true},
        {"refused: the read right taken off", 0, 0, fake::PROCESS_VM_READ, 1, 0, true},
    };
    for (const Row& row : rows) {
        resetProgramState();
        installGame(GameScenario{});
        fake::Process& game = os().process(gamePid);
        game.moduleSnapshotsBusy = row.busy;
        game.deniedRights = row.denied;
        game.strippedRights = row.stripped;
        const ModuleLookup found = lookUpModule(gamePid, "League of Legends.exe");
        EXPECT_EQ(found.base, row.base) << row.what;
        EXPECT_EQ(found.listingRefused, row.listingRefused) << row.what;
        EXPECT_EQ(os().countCalls("CreateToolhelp32Snapshot(0x8, 0x4D2)"), row.taken) << row.what;
        EXPECT_EQ(os().countCalls("Sleep"), 0u) << row.what << ": no waiting on the UI thread";
        EXPECT_TRUE(os().openHandles.empty()) << row.what;
        EXPECT_TRUE(os().handleFaults.empty()) << row.what;
    }
    // No such process: one snapshot, no module, no refusal.
    resetProgramState();
    EXPECT_EQ(lookUpModule(999, "League of Legends.exe").base, 0u);
    EXPECT_FALSE(lookUpModule(999, "League of Legends.exe").listingRefused);
    EXPECT_EQ(os().countCalls("CreateToolhelp32Snapshot"), 2u);
}

// The own token, asked for its elevation alone and closed again; a Windows that cannot say (Windows XP has
// no TokenElevation) counts as not elevated.
TEST_F(ProcessLookupTest, OwnElevationFromTheOwnToken) {
    const struct Row {
        const char* what;
        bool elevated;
        const char* failing; // null: nothing fails
        bool answer;
    } rows[] = {
        {"not elevated", false, nullptr, false},
        {"elevated", true, nullptr, true},
        {"no TokenElevation (Windows XP)", true, "GetTokenInformation", false},
        {"token not opened", true, "OpenProcessToken", false},
    };
    for (const Row& row : rows) {
        resetProgramState();
        os().ownProcessElevated = row.elevated;
        if (row.failing != nullptr) os().failures[row.failing] = {0};
        EXPECT_EQ(ownProcessElevated(), row.answer) << row.what;
        ASSERT_EQ(os().countCalls("OpenProcessToken"), 1u) << row.what;
        EXPECT_EQ(os().callsStartingWith("OpenProcessToken")
                      .front()
                      .find("OpenProcessToken(0xFFFFFFFFFFFFFFFF, 0x8,"),
                  0u)
            << row.what << ": the own process, TOKEN_QUERY alone";
        EXPECT_TRUE(os().openHandles.empty()) << row.what;
        EXPECT_TRUE(os().handleFaults.empty()) << row.what;
    }
}

TEST_F(ProcessLookupTest, TopLevelWindowByClassAndTitle) {
    win::HWND game = os().addTopLevelWindow("RiotWindowClass", "League of Legends (TM) Client", {});
    EXPECT_EQ(findTopLevelWindow("RiotWindowClass", "League of Legends (TM) Client"), game);
    EXPECT_EQ(findTopLevelWindow("RiotWindowClass", "Other"), nullptr);
    EXPECT_EQ(os().calls.front(),
              "FindWindowExA(null, null, \"RiotWindowClass\", \"League of Legends (TM) Client\")");
}

// The window's owner is the game only when a process snapshot lists that id under the game's name; of
// several processes of the name, the window's. Nothing to ask without a window.
TEST_F(ProcessLookupTest, WindowOwnerCountsOnlyWhenListedWithTheName) {
    const struct Row {
        const char* what;
        const char* ownerName; // the window owner's image name; null: no window at all
        bool windowGone;       // the window went before its owner was asked
        bool snapshotFails;
        ProcessId found;
        size_t snapshots;
    } rows[] = {
        {"listed second, after another of the name", "League of Legends.exe", false, false, 21, 1},
        {"its name in other capitals", "LEAGUE of legends.EXE", false, false, 21, 1},
        {"an owner of another name", "Launcher.exe", false, false, 0, 1},
        {"the snapshot fails", "League of Legends.exe", false, true, 0, 1},
        {"the window gone", "League of Legends.exe", true, false, 0, 0},
        {"no window", nullptr, false, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        os().addProcess(20, "League of Legends.exe");
        win::HWND window = nullptr;
        if (row.ownerName != nullptr) {
            os().addProcess(21, row.ownerName);
            window = os().addTopLevelWindow("RiotWindowClass", "League of Legends (TM) Client", {}, 21);
        }
        if (row.windowGone) os().removeTopLevelWindow(window);
        if (row.snapshotFails) os().failures["CreateToolhelp32Snapshot"] = {1};
        EXPECT_EQ(findWindowOwner(window, "League of Legends.exe"), row.found);
        EXPECT_EQ(os().countCalls("CreateToolhelp32Snapshot(0x2, 0x0)"), row.snapshots);
        EXPECT_TRUE(os().openHandles.empty());
    }
}

// When the termination works, it is TerminateProcess on the handle OpenProcess gave, and nothing else.
TEST_F(ProcessLookupTest, EndOwnProcessTerminatesThroughItsOwnHandleWithExitCodeZero) {
    EXPECT_EQ(exitCodeOf(endOwnProcess), std::optional<win::UINT>(0)) << "returned although it ended";
    ASSERT_EQ(os().processHandles.size(), 1u);
    const auto [given, process] = *os().processHandles.begin();
    EXPECT_EQ(process.id, os().ownProcessId);
    EXPECT_EQ(process.access, win::PROCESS_TERMINATE);
    ASSERT_TRUE(os().ending.has_value());
    EXPECT_EQ(os().ending->call, "TerminateProcess");
    EXPECT_EQ(os().ending->process, given);
    EXPECT_EQ(os().countCalls("ExitProcess"), 0u);
}

// A refused termination still ends the program.
TEST_F(ProcessLookupTest, RefusedTerminationStillEndsWithZeroAndClosesTheHandle) {
    os().terminationRefused = true;
    EXPECT_EQ(exitCodeOf(endOwnProcess), std::optional<win::UINT>(0)) << "returned although it must end";
    ASSERT_EQ(os().callsStartingWith("OpenProcess").size(), 1u);
    ASSERT_TRUE(os().ending.has_value());
    EXPECT_EQ(os().ending->call, "ExitProcess");
    EXPECT_EQ(os().ending->exitCode, 0u);
    EXPECT_EQ(os().countCalls("TerminateProcess"), 1u);
    EXPECT_TRUE(os().openHandles.empty());
}

TEST_F(ProcessLookupTest, TimedMessageArgumentsAndDefaultCaption) {
    showTimedMessage("请在泉水内启动！", "提示", nullptr, win::MB_OK, 2000);
    showTimedMessage("x", nullptr, nullptr, 0, 5);
    ASSERT_EQ(os().messageBoxes.size(), 2u);
    const fake::MessageBoxShown& first = os().messageBoxes[0];
    EXPECT_EQ(first.owner, nullptr);
    EXPECT_EQ(first.text, u"请在泉水内启动！");
    EXPECT_EQ(first.caption, u"提示");
    EXPECT_EQ(first.type, 0u);
    EXPECT_EQ(first.languageId, 0);
    EXPECT_EQ(first.timeoutMs, 2000u);
    EXPECT_EQ(os().messageBoxes[1].caption, u"信息");
}

} // namespace
