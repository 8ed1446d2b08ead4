// One refresh's statistics and texts, printed one per line (texts as hex bytes). The Windows build reads
// the running simulated game through the real binding; the native build reads the same scenario laid out
// in the fake. The test script compares the two.
//
//   refresh_check lookups                       (Windows) the lookups and the reader against the game
//   refresh_check refresh                       (Windows) one refresh of the running game
//   refresh_check refresh SCENARIO [KEY=VALUE]  (native) the same for a scenario file plus changes
//   refresh_check day H M S                     the day line for that time
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/attach.h"
#include "figures/attack_figures.h"
#include "figures/clock_lines.h"
#include "figures/game_values.h"
#include "gameaccess/process_lookup.h"
#include "gameaccess/remote_memory_reader.h"
#include "overlay/text_panel.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fstream>
#include <sstream>

#include "gamesim/scenario.h"
#include "tests/test_support.h"
#endif

namespace {

void printText(const char* name, const std::string& text) {
    std::printf("%s ", name);
    for (unsigned char c : text)
        std::printf("%02X", c);
    std::printf("\n");
}

// The refresh without its game check, local time and drawing, which are checked elsewhere.
void refreshAndPrint() {
    locateGame();
    composeClockLine();
    readGameValues();
    classifyTarget();
    computeBaseDamage();
    const int32_t baseDamage = gameValues.hitDamage;
    applyMaxHealthBonus(); // the talent "砍倒"
    composeAttackTexts();
    readCritChance();
    composeCritLine();
    const GameValues& v = gameValues;
    std::printf("statistics %d %d %d %d %.9g %d %d %d %d %d %d %d %d\n", v.lifeStealPercent, v.targetArmour,
                v.targetStatAt20, v.targetStatAt10, static_cast<double>(v.markerValue), v.targetHealth,
                v.targetMaxHealth, v.targetStatAt28, v.attackDamage, v.armourPenFlat, v.armourPenPercent,
                v.ownMaxHealth, v.critChancePercent);
    std::printf("figures class=%d base=%d hit=%d\n", v.targetClass, baseDamage, v.hitDamage);
    printText("attackText", v.attackText);
    printText("healText", v.healText);
    printText("attackLine", attackLine(v));
    printText("critLine", v.critLine);
    // Whole: the checks hold the game's clock still.
    printText("clockLine", v.clockLine);
}

#ifdef _WIN32
void printLookups() {
    const ProcessId pid = findProcessId(GAME_PROCESS_NAME);
    std::printf("runningUpperCase %d\n", isProcessRunning("LEAGUE OF LEGENDS.EXE") ? 1 : 0);
    std::printf("runningOther %d\n", isProcessRunning("League of Legends.ex") ? 1 : 0);
    std::printf("pidUpperCase %lu\n", static_cast<unsigned long>(findProcessId("LEAGUE of legends.exe")));
    std::printf("pid %lu\n", static_cast<unsigned long>(pid));
    // Every process of that name in snapshot order, to show that the first one is found.
    win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPPROCESS, 0);
    win::PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::printf("all");
    for (win::BOOL more = win::Process32First(snapshot, &entry); more;
         more = win::Process32Next(snapshot, &entry)) {
        if (toLowerAscii(entry.szExeFile) == "league of legends.exe")
            std::printf(" %lu", static_cast<unsigned long>(entry.th32ProcessID));
    }
    std::printf("\n");
    win::CloseHandle(snapshot);
    const RemoteAddress base = findModuleBase(pid, GAME_MODULE_NAME);
    std::printf("base 0x%08X\n", base);
    std::printf("baseLowerCase 0x%08X\n", findModuleBase(pid, "league of legends.exe"));
    std::printf("window %d\n", findTopLevelWindow(GAME_WINDOW_CLASS, GAME_WINDOW_TITLE) != nullptr ? 1 : 0);
    std::printf("imageHeader 0x%08X\n", static_cast<uint32_t>(memoryReader.readInt32(pid, base)));
    std::printf("below64K %d\n", memoryReader.readInt32(pid, 0xFFFC));
    std::printf("noProcess %d\n", memoryReader.readInt32(0, base));
    std::printf("playerPointer 0x%08X\n", static_cast<uint32_t>(memoryReader.readInt32(
                                              pid, offsetAddress(base, parseHexOffset("22F3564")))));
}
#else
// Lays the scenario file, with KEY=VALUE changes on top, into the fake as the game would hold it.
void installScenario(int argc, char** argv) {
    std::ifstream file(argv[2]);
    std::stringstream text;
    text << file.rdbuf();
    gamesim::Scenario s;
    gamesim::applyScenarioText(text.str(), s);
    for (int i = 3; i < argc; ++i)
        gamesim::applyScenarioText(argv[i], s);
    resetProgramState();
    installGame(gameScenarioOf(s));
}
#endif

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "day" && argc == 5) {
        win::SYSTEMTIME now{};
        now.wHour = static_cast<win::WORD>(std::atoi(argv[2]));
        now.wMinute = static_cast<win::WORD>(std::atoi(argv[3]));
        now.wSecond = static_cast<win::WORD>(std::atoi(argv[4]));
        printText("dayLine", dayLineText(now));
        return 0;
    }
#ifdef _WIN32
    if (command == "lookups") {
        printLookups();
        return 0;
    }
    if (command == "refresh") {
        refreshAndPrint();
        // The day line as the program composes it, between two readings of the local time taken straight
        // from Windows, not through the program's binding: a second may turn in between, so the line is
        // right when it fits either.
        SYSTEMTIME before{}, after{};
        ::GetLocalTime(&before);
        composeDayLine();
        ::GetLocalTime(&after);
        printText("dayLine", gameValues.dayLine);
        std::printf("timeBefore %d %d %d\n", before.wHour, before.wMinute, before.wSecond);
        std::printf("timeAfter %d %d %d\n", after.wHour, after.wMinute, after.wSecond);
        return 0;
    }
#else
    if (command == "refresh" && argc >= 3) {
        installScenario(argc, argv);
        refreshAndPrint();
        return 0;
    }
#endif
    std::fprintf(stderr, "usage: see the header of refresh_check.cpp\n");
    return 2;
}
