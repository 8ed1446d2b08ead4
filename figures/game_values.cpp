// Where each statistic lives in the game's memory, and the order in which the statistics are read.
#include "figures/game_values.h"

#include "figures/numbers.h"
#include "gameaccess/process_lookup.h"
#include "gameaccess/remote_memory_reader.h"

// The record outlives a refresh, and targetClass depends on that: classifyTarget leaves the former
// class standing when no rule matches.
GameValues gameValues;

// With offsets 2C, 4, 10, 40 the walk reads a pointer at root, then at +2C, +4 and +10 from each
// pointer found, and finally the float at +40.
float walkChain(RemoteAddress root, std::initializer_list<std::string_view> offsets) {
    const ProcessId process = gameAttachment.gameProcessId;
    int32_t pointer = memoryReader.readInt32(process, root);
    // The list must hold at least one offset, since an empty one has no last element to point at.
    const std::string_view* last = offsets.end() - 1;
    for (const std::string_view* link = offsets.begin(); link != last; ++link) {
        // The unsigned cast keeps a pointer above 0x7FFFFFFF from being taken as a negative
        // number.
        pointer = memoryReader.readInt32(
            process, offsetAddress(static_cast<uint32_t>(pointer), parseHexOffset(*link)));
    }
    return memoryReader.readFloat(process,
                                  offsetAddress(static_cast<uint32_t>(pointer), parseHexOffset(*last)));
}

namespace {

// The game holds these statistics as floats; the fraction is dropped, so 99.9 is stored as 99.
int32_t playerStat(std::initializer_list<std::string_view> offsets) {
    return toInt32(walkChain(gameAttachment.playerRoot, offsets));
}

// The marker's root comes from a fresh module lookup on every read.
float readMarker() {
    const RemoteAddress base = findModuleBase(gameAttachment.gameProcessId, GAME_MODULE_NAME);
    const RemoteAddress root = offsetAddress(base, parseHexOffset(MARKER_ROOT_OFFSET));
    return walkChain(root, {"14", "70", "494", "94", "18"});
}

} // namespace

// Each statistic walks its chain again from the root, so no pointer is kept that the game may have
// replaced between refreshes. This must run before classifyTarget and computeBaseDamage, which
// work on the record alone.
void readGameValues() {
    GameValues& v = gameValues;
    v.lifeStealPercent = playerStat({"2C", "4", "10", "40"});
    v.targetArmour = playerStat({"78", "14", "8"});
    v.targetStatAt20 = playerStat({"78", "14", "20"});
    v.targetStatAt10 = playerStat({"78", "14", "10"});
    v.markerValue = readMarker();
    v.targetHealth = playerStat({"78", "8", "8C"});
    v.targetMaxHealth = playerStat({"78", "8", "90"});
    v.targetStatAt28 = playerStat({"78", "14", "28"});
    v.attackDamage = playerStat({"2C", "4", "10", "10"});
    v.armourPenFlat = playerStat({"2C", "4", "10", "58"});
    v.armourPenPercent = playerStat({"2C", "4", "10", "5C"});
    v.ownMaxHealth = playerStat({"24", "0", "9C"});
}

void readCritChance() {
    gameValues.critChancePercent = playerStat({"2C", "4", "10", "30"});
}
