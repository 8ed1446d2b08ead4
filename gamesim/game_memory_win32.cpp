// Lays out the objects the overlay reads, at the offsets of the game's own memory.
#include "gamesim/game_memory_win32.h"

#include <windows.h>

namespace gamesim {
namespace {

static_assert(sizeof(void*) == 4, "the chains hold 32-bit pointers");

constexpr uint32_t playerRootOffset = 0x22F3564, clockOffset = 0x16A4698, markerRootOffset = 0x2F689B0;

// The roots lie deep inside the game's main module. Zero-initialised, this lands in .bss: the image grows
// past the highest root while the file stays small.
alignas(4096) unsigned char imageReserve[0x2F70000];

// One page per object, so no offset of one object reaches into the next.
constexpr uint32_t objectSpacing = 0x1000;
enum ObjectPage : uint32_t {
    player,
    statsLink1,
    statsLink2,
    playerStats,
    healthLink,
    playerHealth,
    target,
    targetStats,
    targetHealth,
    marker0,
    marker1,
    marker2,
    marker3,
    marker4,
    objectPageCount
};
constexpr uint32_t markerChainOffsets[] = {0x14, 0x70, 0x494, 0x94}; // marker0 -> marker1 -> ... -> marker4

GameRoots roots;
uint32_t objects = 0;
double clockStart = 0;
LARGE_INTEGER clockStartCount{}, countsPerSecond{};

uint32_t object(ObjectPage page) {
    return objects + page * objectSpacing;
}

// Volatile: only another process reads these, so nothing here may count as a dead store.
void storeWord(uint32_t address, uint32_t value) {
    *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(address)) = value;
}
void storeFloat(uint32_t address, float value) {
    *reinterpret_cast<volatile float*>(static_cast<uintptr_t>(address)) = value;
}

bool insideReserve(uint32_t address) {
    const auto first = reinterpret_cast<uintptr_t>(imageReserve);
    return address >= first && address - first <= sizeof imageReserve - sizeof(uint32_t);
}

} // namespace

std::string layOutGameMemory() {
    roots.moduleBase = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    roots.playerRoot = roots.moduleBase + playerRootOffset;
    roots.clock = roots.moduleBase + clockOffset;
    roots.markerRoot = roots.moduleBase + markerRootOffset;
    for (uint32_t root : {roots.playerRoot, roots.clock, roots.markerRoot})
        if (!insideReserve(root)) return "a root lies outside the reserved part of the image";

    // Outside the image, like the game's heap objects; VirtualAlloc never gives an address below 0x10000.
    void* block =
        VirtualAlloc(nullptr, objectPageCount * objectSpacing, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) return "VirtualAlloc failed";
    objects = reinterpret_cast<uintptr_t>(block);

    storeWord(roots.playerRoot, object(player));
    storeWord(object(player) + 0x2C, object(statsLink1));
    storeWord(object(statsLink1) + 0x4, object(statsLink2));
    storeWord(object(statsLink2) + 0x10, object(playerStats));
    storeWord(object(player) + 0x24, object(healthLink));
    storeWord(object(healthLink) + 0x0, object(playerHealth));
    storeWord(object(target) + 0x14, object(targetStats));
    storeWord(object(target) + 0x8, object(targetHealth));

    storeWord(roots.markerRoot, object(marker0));
    uint32_t link = marker0;
    for (uint32_t offset : markerChainOffsets) {
        storeWord(object(ObjectPage(link)) + offset, object(ObjectPage(link + 1)));
        ++link;
    }
    return {};
}

const GameRoots& gameRoots() {
    return roots;
}

void writeScenario(const Scenario& s) {
    storeFloat(object(playerStats) + 0x10, s.attackDamage);
    storeFloat(object(playerStats) + 0x30, s.critChance);
    storeFloat(object(playerStats) + 0x40, s.lifeSteal);
    storeFloat(object(playerStats) + 0x58, s.armourPenFlat);
    storeFloat(object(playerStats) + 0x5C, s.armourPenPercent);
    storeFloat(object(playerHealth) + 0x9C, s.ownMaxHealth);
    storeFloat(object(targetStats) + 0x8, s.targetArmour);
    storeFloat(object(targetStats) + 0x10, s.targetStat10);
    storeFloat(object(targetStats) + 0x20, s.targetStat20);
    storeFloat(object(targetStats) + 0x28, s.targetStat28);
    storeFloat(object(targetHealth) + 0x8C, s.targetHealth);
    storeFloat(object(targetHealth) + 0x90, s.targetMaxHealth);
    storeFloat(object(marker4) + 0x18, s.marker);
    storeWord(object(player) + 0x78, s.targetPresent ? object(target) : 0);
}

void restartClock(float seconds) {
    QueryPerformanceFrequency(&countsPerSecond);
    QueryPerformanceCounter(&clockStartCount);
    clockStart = seconds;
    storeFloat(roots.clock, seconds);
}

void advanceClock() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const double elapsed = double(now.QuadPart - clockStartCount.QuadPart) / double(countsPerSecond.QuadPart);
    storeFloat(roots.clock, static_cast<float>(clockStart + elapsed));
}

float clockValue() {
    return *reinterpret_cast<volatile float*>(static_cast<uintptr_t>(roots.clock));
}

} // namespace gamesim
