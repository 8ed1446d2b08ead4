// Measures the program's refresh through the real binding against the running simulated game.
//
//   refresh_bench bench N   N refreshes without drawing (each after a render turn's looks at the
//                           game's client area and the foreground) and N rounds of a baseline that makes only
//                           the operating-system calls a refresh has to make, interleaved in small blocks;
//                           prints the median cost of each and the median and quartiles of the per-pair
//                           ratios
//   refresh_bench soak N    N refreshes; prints the process's handle count, private memory and the live
//                           allocations of this program after a warm-up, every tenth of the run and at the
//                           end
#include "platform/windows_api.h"
// Before the platform headers, whose WM_APP is a macro.
#include "overlay/game_place.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/attach.h"
#include "app/refresh_cycle.h"
#include "figures/game_values.h"
#include "gameaccess/process_lookup.h"
#include "gameaccess/remote_memory_reader.h"
#include "overlay/follow_player.h"
#include "overlay/text_panel.h"
#include "platform/wide_text.h"

namespace {

// Every allocation the program's code makes goes through operator new (its texts are std::string), so
// counting here sees a leak of a single allocation, which private memory, moving in whole pages, cannot.
long liveAllocations = 0;
long long liveBytes = 0;
constexpr size_t sizeHeader = 16; // keeps the alignment that malloc gives

} // namespace

void* operator new(size_t size) {
    void* block = std::malloc(size + sizeHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    ++liveAllocations;
    liveBytes += static_cast<long long>(size);
    return static_cast<char*>(block) + sizeHeader;
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<char*>(p) - sizeHeader;
    --liveAllocations;
    liveBytes -= static_cast<long long>(*static_cast<size_t*>(block));
    std::free(block);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, size_t) noexcept {
    operator delete(p);
}

namespace {

size_t decodedUnits = 0;
size_t gameInFront = 0;
size_t gamePlacesRead = 0;

size_t unitsOf(const WideText& text) {
    size_t n = 0;
    while (text.c_str()[n] != 0)
        ++n;
    return n;
}

// A frame's work up to the panel, with the panel's text work (joining the third line and decoding the four
// lines for the font) and the render turn's looks at where the game lies and where the player is, which come
// before it.
void refreshOnce() {
    gamePlacesRead += readGameClientArea(gameAttachment.gameWindow).has_value();
    // While the game is in front the turn also walks up the z-order from the overlay, which lies near the
    // top; the walk up from the foreground window stands in for it.
    gameInFront += whoIsInFront(InFront::ThisProgram) == InFront::Game;
    gameInFront += liesAbove(gameAttachment.gameWindow, win::GetForegroundWindow());
    refreshWithoutDrawing(TalentChoice::MaxHealthBonus);
    const GameValues& v = gameValues;
    decodedUnits += unitsOf(WideText(v.dayLine)) + unitsOf(WideText(v.clockLine)) +
                    unitsOf(WideText(attackLine(v))) + unitsOf(WideText(v.critLine));
}

// The operating-system calls alone: the full snapshot and its walk to the game, the clock read, the local
// time, every chain as raw open / 4-byte read / close triples, the module lookup of the marker root.
uint32_t rawRead(DWORD pid, uint32_t address) {
    uint32_t value = 0;
    HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, pid);
    BOOL ok = ReadProcessMemory(process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), &value,
                                4, nullptr);
    CloseHandle(process);
    return ok ? value : 0;
}

uint32_t rawChain(DWORD pid, uint32_t root, std::initializer_list<uint32_t> offsets) {
    uint32_t p = rawRead(pid, root);
    const uint32_t* last = offsets.end() - 1;
    for (const uint32_t* o = offsets.begin(); o != last; ++o)
        p = rawRead(pid, p + *o);
    return rawRead(pid, p + *last);
}

bool rawGameRunning() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        found = lstrcmpiA(entry.szExeFile, "League of Legends.exe") == 0;
        if (found) break;
    }
    CloseHandle(snapshot);
    return found;
}

uint32_t rawModuleBase(DWORD pid) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    uint32_t base = 0;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        if (lstrcmpA(entry.szModule, "League of Legends.exe") == 0) {
            base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry.modBaseAddr));
            break;
        }
    }
    CloseHandle(snapshot);
    return base;
}

uint32_t sink = 0;

void baselineOnce() {
    const DWORD pid = gameAttachment.gameProcessId;
    const uint32_t player = gameAttachment.playerRoot;
    sink += rawGameRunning();
    sink += rawRead(pid, gameAttachment.clockAddress);
    SYSTEMTIME now;
    GetLocalTime(&now);
    sink += now.wSecond;
    sink += rawChain(pid, player, {0x2C, 0x4, 0x10, 0x40});
    sink += rawChain(pid, player, {0x78, 0x14, 0x8});
    sink += rawChain(pid, player, {0x78, 0x14, 0x20});
    sink += rawChain(pid, player, {0x78, 0x14, 0x10});
    sink += rawChain(pid, rawModuleBase(pid) + 0x2F689B0, {0x14, 0x70, 0x494, 0x94, 0x18});
    sink += rawChain(pid, player, {0x78, 0x8, 0x8C});
    sink += rawChain(pid, player, {0x78, 0x8, 0x90});
    sink += rawChain(pid, player, {0x78, 0x14, 0x28});
    sink += rawChain(pid, player, {0x2C, 0x4, 0x10, 0x10});
    sink += rawChain(pid, player, {0x2C, 0x4, 0x10, 0x58});
    sink += rawChain(pid, player, {0x2C, 0x4, 0x10, 0x5C});
    sink += rawChain(pid, player, {0x24, 0x0, 0x9C});
    sink += rawChain(pid, player, {0x2C, 0x4, 0x10, 0x30});
}

double secondsNow() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Work> double timePerRound(Work work, int rounds) {
    const double start = secondsNow();
    for (int i = 0; i < rounds; ++i)
        work();
    return (secondsNow() - start) / rounds;
}

// The value below which the fraction q of the values lie, between neighbours where it falls between two.
double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(at);
    if (below + 1 >= values.size()) return values.back();
    return values[below] + (at - static_cast<double>(below)) * (values[below + 1] - values[below]);
}

// Refresh and baseline alternate in blocks of a few rounds, each pair in turn led by the one and the other,
// so that a drift of the machine weighs on both alike; the median of the per-pair ratios then shrugs off
// the pairs that a passing burst of load disturbed.
int runBench(int rounds) {
    constexpr int blockRounds = 5;
    const int pairs = std::max(1, rounds / blockRounds);
    std::vector<double> refresh, baseline, ratio;
    for (int pair = 0; pair < pairs; ++pair) {
        double r = 0, b = 0;
        if (pair % 2 == 0) {
            r = timePerRound(refreshOnce, blockRounds);
            b = timePerRound(baselineOnce, blockRounds);
        } else {
            b = timePerRound(baselineOnce, blockRounds);
            r = timePerRound(refreshOnce, blockRounds);
        }
        refresh.push_back(r);
        baseline.push_back(b);
        ratio.push_back(r / b);
    }
    std::printf("refresh %.1f us\nbaseline %.1f us\nratio %.3f\niqr %.3f %.3f\npairs %d\n",
                quantile(refresh, 0.5) * 1e6, quantile(baseline, 0.5) * 1e6, quantile(ratio, 0.5),
                quantile(ratio, 0.25), quantile(ratio, 0.75), pairs);
    return decodedUnits > 0 && sink != 0 ? 0 : 1;
}

// Wine reports no handle count, so a fresh handle's value stands in: handles are given out lowest free
// first, so a leak shows as a growing value. Memory is the committed private bytes and the working set, and
// the allocations counted above that are still live.
void printUsage(const char* when) {
    const long allocations = liveAllocations;
    const long long bytes = liveBytes;
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(probe);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof memory);
    std::printf(
        "%s nextHandle=%lu private=%lu pagefile=%lu workingSet=%lu allocations=%ld allocatedBytes=%lld\n",
        when, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(probe)),
        static_cast<unsigned long>(memory.PrivateUsage), static_cast<unsigned long>(memory.PagefileUsage),
        static_cast<unsigned long>(memory.WorkingSetSize), allocations, bytes);
    std::fflush(stdout); // a long soak shows its progress as it goes
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 0;
    if (rounds <= 0 || (command != "bench" && command != "soak")) {
        std::fprintf(stderr, "usage: refresh_bench bench|soak N\n");
        return 2;
    }
    locateGame();
    if (gameAttachment.gameProcessId == 0) {
        std::fprintf(stderr, "refresh_bench: the simulated game is not running\n");
        return 1;
    }
    if (command == "bench") return runBench(rounds);
    for (int i = 0; i < 200; ++i)
        refreshOnce();
    printUsage("start");
    const int step = rounds >= 10 ? rounds / 10 : 1;
    for (int i = 1; i <= rounds; ++i) {
        refreshOnce();
        if (i % step == 0) printUsage(("after " + std::to_string(i)).c_str());
    }
    printUsage("end");
    return 0;
}
