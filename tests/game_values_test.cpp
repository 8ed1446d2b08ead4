// Pointer chains and the statistics read along them.
#include "figures/game_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "gameaccess/process_lookup.h"
#include "tests/test_support.h"

namespace {

class GameValuesTest : public ProgramTest {
  protected:
    void attachTo(uint32_t base = gameBase) {
        gameAttachment.gameProcessId = gamePid;
        gameAttachment.gameModuleBase = base;
        gameAttachment.playerRoot = base + 0x22F3564;
        gameAttachment.clockAddress = base + 0x16A4698;
    }
};

TEST_F(GameValuesTest, ReadsEveryStatisticAlongItsChain) {
    GameScenario s;
    s.lifeSteal = 12.9f, s.targetArmour = 47.9f, s.targetStatAt20 = 31, s.targetStatAt10 = 62;
    s.marker = 0.833f, s.targetHealth = 801.5f, s.targetMaxHealth = 1501, s.targetStatAt28 = 325;
    s.attackDamage = 163.7f, s.armourPenFlat = 10, s.armourPenPercent = 35, s.ownMaxHealth = -2.7f;
    s.critChance = 25;
    installGame(s);
    attachTo();
    readGameValues();
    const GameValues& v = gameValues;
    EXPECT_EQ(v.lifeStealPercent, 12);
    EXPECT_EQ(v.targetArmour, 47);
    EXPECT_EQ(v.targetStatAt20, 31);
    EXPECT_EQ(v.targetStatAt10, 62);
    EXPECT_EQ(v.markerValue, 0.833f); // kept as the float itself
    EXPECT_EQ(v.targetHealth, 801);
    EXPECT_EQ(v.targetMaxHealth, 1501);
    EXPECT_EQ(v.targetStatAt28, 325);
    EXPECT_EQ(v.attackDamage, 163);
    EXPECT_EQ(v.armourPenFlat, 10);
    EXPECT_EQ(v.armourPenPercent, 35);
    EXPECT_EQ(v.ownMaxHealth, -2);
    EXPECT_EQ(v.critChancePercent, 0) << "read only by readCritChance";
    readCritChance();
    EXPECT_EQ(v.critChancePercent, 25);
    EXPECT_TRUE(os().openHandles.empty());
}

TEST_F(GameValuesTest, ReadsInTableOrderWithoutCaching) {
    installGame(GameScenario{});
    attachTo();
    readGameValues();
    // Final float reads, in order, identify the rows: every chain starts again at its root.
    std::vector<std::string> reads = os().callsStartingWith("ReadProcessMemory");
    auto readsAt = [&](uint32_t address) {
        char text[32];
        std::snprintf(text, sizeof text, ", 0x%X, ", address);
        size_t n = 0;
        for (const std::string& r : reads)
            n += r.find(text) != std::string::npos;
        return n;
    };
    EXPECT_EQ(readsAt(gameBase + 0x22F3564), 11u); // the player pointer, once per player row
    EXPECT_EQ(readsAt(gameBase + 0x2F689B0), 1u);
    const uint32_t finals[] = {0x10003040, 0x10007008, 0x10007020, 0x10007010, 0x1000D018, 0x1000808C,
                               0x10008090, 0x10007028, 0x10003010, 0x10003058, 0x1000305C, 0x1000509C};
    size_t position = 0;
    for (uint32_t address : finals) {
        char text[32];
        std::snprintf(text, sizeof text, ", 0x%X, ", address);
        while (position < reads.size() && reads[position].find(text) == std::string::npos)
            ++position;
        EXPECT_LT(position, reads.size()) << std::hex << address << " not read in order";
    }
    // One module lookup per refresh, for the marker, right between the last read of row 4 and the first
    // of row 5 at the marker's root.
    EXPECT_EQ(os().countCalls("CreateToolhelp32Snapshot(0x8"), 1u);
    auto isRead = [](const std::string& call) { return call.rfind("ReadProcessMemory", 0) == 0; };
    const std::vector<std::string>& calls = os().calls;
    auto lookup = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("CreateToolhelp32Snapshot(0x8", 0) == 0;
    });
    ASSERT_NE(lookup, calls.end());
    auto readBefore = std::find_if(std::make_reverse_iterator(lookup), calls.rend(), isRead);
    auto readAfter = std::find_if(lookup, calls.end(), isRead);
    ASSERT_NE(readBefore, calls.rend());
    ASSERT_NE(readAfter, calls.end());
    EXPECT_NE(readBefore->find(", 0x10007010, "), std::string::npos) << *readBefore;
    char markerRoot[32];
    std::snprintf(markerRoot, sizeof markerRoot, ", 0x%X, ", gameBase + 0x2F689B0);
    EXPECT_NE(readAfter->find(markerRoot), std::string::npos) << *readAfter;
}

// A link that reads 0 is not where a walk stops: it goes on from the offset alone, so a broken chain costs
// as many reads as an intact one.
TEST_F(GameValuesTest, BrokenLinksAreWalkedOnWithZero) {
    struct Case {
        const char* broken;
        void (*breakIt)();
    } cases[] = {
        {"nothing", [] {}},
        {"no target", [] { fake::os().writeInt32(gamePid, 0x10000000 + 0x78, 0); }},
        {"no player", [] { fake::os().writeInt32(gamePid, gameBase + 0x22F3564, 0); }},
        {"no module", [] { fake::os().process(gamePid).modules.clear(); }},
    };
    size_t intactReads = 0;
    for (const Case& c : cases) {
        resetProgramState();
        installGame(GameScenario{});
        c.breakIt();
        attachTo();
        readGameValues();
        readCritChance();
        if (intactReads == 0) intactReads = os().memoryReads;
        EXPECT_EQ(os().memoryReads, intactReads) << c.broken;
    }
    EXPECT_EQ(intactReads, 59u) << "one read per root and link of the thirteen chains";
}

TEST_F(GameValuesTest, MarkerRootComesFromAFreshModuleLookup) {
    installGame(GameScenario{});
    attachTo();
    // The attach-time base is not what the marker uses.
    gameAttachment.gameModuleBase = 0;
    readGameValues();
    EXPECT_EQ(gameValues.markerValue, 0.5f);

    // Without the module the chain starts at the bare offset, which is unreadable here.
    os().process(gamePid).modules.clear();
    readGameValues();
    EXPECT_EQ(gameValues.markerValue, 0.0f);

    // ... and is read through where memory lies there.
    uint32_t link = 0x20000000;
    os().writeInt32(gamePid, 0x2F689B0, static_cast<int32_t>(link));
    for (uint32_t offset : {0x14u, 0x70u, 0x494u, 0x94u}) {
        os().writeInt32(gamePid, link + offset, static_cast<int32_t>(link + 0x1000));
        link += 0x1000;
    }
    os().writeFloat(gamePid, link + 0x18, 0.25f);
    readGameValues();
    EXPECT_EQ(gameValues.markerValue, 0.25f);
}

// The refresh's module lookup follows Windows' advice as the attach's does: a snapshot taken while the game
// loads or unloads modules (an overlay being injected mid-match) is taken again, a few times at most, rather
// than reading the marker from its bare offset.
TEST_F(GameValuesTest, TheMarkersModuleSnapshotIsTakenAgainWhileModulesLoad) {
    const struct Row {
        size_t busy; // module snapshots that fail with ERROR_BAD_LENGTH
        size_t taken;
        float marker;
    } rows[] = {{0, 1, 0.5f},
                {1, 2, 0.5f},
                {MODULE_SNAPSHOT_TRIES - 1, MODULE_SNAPSHOT_TRIES, 0.5f},
                {MODULE_SNAPSHOT_TRIES, MODULE_SNAPSHOT_TRIES, 0.0f}};
    for (const Row& row : rows) {
        resetProgramState();
        installGame(GameScenario{});
        attachTo();
        os().process(gamePid).moduleSnapshotsBusy = row.busy;
        readGameValues();
        EXPECT_EQ(os().countCalls("CreateToolhelp32Snapshot(0x8"), row.taken) << row.busy;
        EXPECT_EQ(gameValues.markerValue, row.marker) << row.busy;
        EXPECT_TRUE(os().openHandles.empty()) << row.busy;
    }
}

TEST_F(GameValuesTest, ChainLinksWrapModulo2To32) {
    os().addProcess(gamePid, "League of Legends.exe");
    gameAttachment.gameProcessId = gamePid;
    // A pointer with the high bit set plus an offset wraps around: 0xFFFFFFF0 + 0x30010 is 0x30000.
    os().writeInt32(gamePid, 0x20000, static_cast<int32_t>(0xFFFFFFF0u));
    os().writeInt32(gamePid, 0x30000, 0x40000);
    os().writeFloat(gamePid, 0x40008, 12.5f);
    EXPECT_EQ(walkChain(0x20000, {"30010", "8"}), 12.5f);
}

TEST_F(GameValuesTest, BrokenChainEndsInZero) {
    installGame(GameScenario{});
    gameAttachment.gameProcessId = gamePid;
    EXPECT_EQ(walkChain(0x12345678, {"2C", "4", "10", "40"}), 0.0f);
    gameAttachment.gameProcessId = 0;
    EXPECT_EQ(walkChain(gameBase + 0x22F3564, {"2C", "4", "10", "40"}), 0.0f);
    EXPECT_TRUE(os().openHandles.empty());
}

TEST_F(GameValuesTest, UnusualFloatsGiveDefinedStatistics) {
    struct Case {
        float stored;
        int32_t expected;
    } cases[] = {
        {std::nanf(""), 0},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::min()},
        {3e9f, std::numeric_limits<int32_t>::max()},
        {-3e9f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::denorm_min(), 0},
        {-0.5f, 0},
    };
    for (const Case& c : cases) {
        GameScenario s;
        s.targetArmour = c.stored;
        resetProgramState();
        installGame(s);
        attachTo();
        readGameValues();
        EXPECT_EQ(gameValues.targetArmour, c.expected) << c.stored;
    }
}

} // namespace
