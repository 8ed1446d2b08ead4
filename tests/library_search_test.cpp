// Where the libraries bound by name come from: the system folder, whatever the system, and Common Controls 6
// from the side-by-side store.
#include "platform/library_search.h"

#include "app/main_window.h"
#include "tests/test_support.h"

namespace {

TEST(SystemLibraryLoad, NeverABareNameTheLoaderWouldSearchTheProgramsFolderFor) {
    const std::u16string system = u"C:\\Windows\\system32";
    const struct Case {
        const char* what;
        const char* library;
        bool searchFlags;
        std::u16string folder;
        LibraryLoad expected;
    } cases[] = {
        // Windows 8 and later, and 7 with its update: the bare name, searched in the system folder alone.
        {"with the flag", "d3dx9_43.dll", true, system, {u"d3dx9_43.dll", win::LOAD_LIBRARY_SEARCH_SYSTEM32}},
        {"with the flag, no folder needed", "d3d9.dll", true, u"", {u"d3d9.dll", 0x800}},
        {"side by side, with the flag", "comctl32.dll", true, system, {u"comctl32.dll", 0x800}},
        // Windows 7 without it, where the flag is an invalid parameter: the full path.
        {"without the flag",
         "d3dx9_43.dll",
         false,
         system,
         {u"C:\\Windows\\system32\\d3dx9_43.dll", win::LOAD_WITH_ALTERED_SEARCH_PATH}},
        {"without the flag", "shcore.dll", false, system, {u"C:\\Windows\\system32\\shcore.dll", 0x8}},
        {"a folder given with its backslash",
         "dwmapi.dll",
         false,
         u"D:\\WIN\\System32\\",
         {u"D:\\WIN\\System32\\dwmapi.dll", 0x8}},
        {"no system folder known", "d3d9.dll", false, u"", {u"", 0}},
        // A full path would bypass the manifest and give version 5; the activation context, consulted before
        // any folder, gives version 6 by the bare name.
        {"side by side, without the flag", "comctl32.dll", false, system, {u"comctl32.dll", 0}},
        {"side by side, in capitals", "COMCTL32.DLL", false, system, {u"COMCTL32.DLL", 0}},
        {"a name that only begins like it",
         "comctl32.dll.x",
         false,
         system,
         {u"C:\\Windows\\system32\\comctl32.dll.x", 0x8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(systemLibraryLoad(c.library, c.searchFlags, c.folder), c.expected)
            << c.what << ": " << c.library;
}

class LibrarySearchTest : public ProgramTest {};

// Before anything is bound, the process's own search is narrowed to the system folder where Windows can, so
// that what the bound libraries load in turn comes from there too.
TEST_F(LibrarySearchTest, TheProgramRestrictsTheSearchBeforeAnythingElse) {
    // The run ends at once, its main window refused.
    const auto callsOfARun = [](const std::set<std::string>& absent) {
        resetProgramState();
        fake::os().absentFunctions = absent;
        fake::os().failures["RegisterClassExW"] = {0};
        EXPECT_EQ(runProgram(), -1);
        return fake::os().calls;
    };
    std::vector<std::string> windows10 = callsOfARun({});
    EXPECT_EQ(os().defaultDllDirectories, win::LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Where the function is missing (Windows 7 without its update) the program goes on without it, doing
    // everything else alike.
    const std::vector<std::string> windows7 = callsOfARun({"SetDefaultDllDirectories"});
    ASSERT_FALSE(windows10.empty());
    EXPECT_EQ(windows10.front(), "SetDefaultDllDirectories(0x800)");
    windows10.erase(windows10.begin());
    EXPECT_EQ(windows10, windows7);
}

} // namespace
