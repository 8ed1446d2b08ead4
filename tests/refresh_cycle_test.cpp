// One refresh per talent, from the game check to the four drawn lines.
#include "app/refresh_cycle.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "figures/clock_lines.h"
#include "figures/game_values.h"
#include "overlay/device_handoff.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_messages.h"
#include "overlay/renderer.h"
#include "overlay/turn_pace.h"
#include "tests/test_support.h"

namespace {

class RefreshCycleTest : public ProgramTest {
  protected:
    void attach(const GameScenario& scenario) {
        installGame(scenario);
        gameAttachment = installedGameAttachment();
        openScene();
    }
    std::u16string drawn(size_t line) { return os().textDraws.at(line).text; }
};

// A class-1 target with twice the player's health, at 35 % health: both talents apply.
GameScenario classOneTarget() {
    GameScenario s;
    s.targetArmour = 50, s.targetStatAt20 = 30, s.targetStatAt10 = 60, s.targetMaxHealth = 2000;
    s.targetHealth = 700, s.ownMaxHealth = 1000, s.attackDamage = 100, s.lifeSteal = 10, s.critChance = 25;
    s.marker = 0.5f;
    return s;
}

// Every statistic non-zero, so that a field left over from an earlier refresh shows.
GameScenario everyStatisticSet() {
    GameScenario s = classOneTarget();
    s.targetStatAt28 = 325, s.armourPenFlat = 10, s.armourPenPercent = 35;
    return s;
}

// The statistics of GameValues by name, with whether their chain passes the player and the target objects.
struct Statistic {
    const char* name;
    double (*value)();
    bool viaPlayer, viaTarget;
};
template <auto field> double valueOf() {
    return static_cast<double>(gameValues.*field);
}
const Statistic statistics[] = {
    {"lifeStealPercent", valueOf<&GameValues::lifeStealPercent>, true, false},
    {"targetArmour", valueOf<&GameValues::targetArmour>, true, true},
    {"targetStatAt20", valueOf<&GameValues::targetStatAt20>, true, true},
    {"targetStatAt10", valueOf<&GameValues::targetStatAt10>, true, true},
    {"markerValue", valueOf<&GameValues::markerValue>, false, false},
    {"targetHealth", valueOf<&GameValues::targetHealth>, true, true},
    {"targetMaxHealth", valueOf<&GameValues::targetMaxHealth>, true, true},
    {"targetStatAt28", valueOf<&GameValues::targetStatAt28>, true, true},
    {"attackDamage", valueOf<&GameValues::attackDamage>, true, false},
    {"armourPenFlat", valueOf<&GameValues::armourPenFlat>, true, false},
    {"armourPenPercent", valueOf<&GameValues::armourPenPercent>, true, false},
    {"ownMaxHealth", valueOf<&GameValues::ownMaxHealth>, true, false},
    {"critChancePercent", valueOf<&GameValues::critChancePercent>, true, false},
};

const char16_t* const attackPrefix = u"攻击一次可造成 ";
const char16_t* const healJoin = u" 点 可以回血 ";
const char16_t* const pointWord = u" 点";
const char16_t* const critPrefix = u"有 25% 概率 暴击伤害：";
// The same, as the program holds them: code page 936 bytes.
const char* const attackPrefixBytes = "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 ";
const char* const pointBytes = " \xB5\xE3";
const char* const critPrefixBytes = "\xD3\xD0 25% \xB8\xC5\xC2\xCA \xB1\xA9\xBB\xF7\xC9\xCB\xBA\xA6\xA3\xBA";

TEST_F(RefreshCycleTest, EachTalentGivesItsOwnAttackAndCritLines) {
    struct Case {
        FrameRoutine routine;
        std::u16string damage, heal, crit;
    } cases[] = {
        {refreshMaxHealthBonus, u"75", u"7.5", u"150"}, // 66 + 15 %
        {refreshLowHealthBonus, u"92", u"9.2", u"184"}, // 66 + 40 %
        {refreshNoTalent, u"66", u"6.6", u"132"},
    };
    for (const Case& c : cases) {
        resetProgramState();
        attach(classOneTarget());
        c.routine();
        ASSERT_EQ(os().textDraws.size(), 4u);
        EXPECT_EQ(drawn(2), attackPrefix + c.damage + healJoin + c.heal + pointWord);
        EXPECT_EQ(drawn(3), critPrefix + c.crit + pointWord);
        EXPECT_EQ(gameValues.targetClass, 1);
        EXPECT_TRUE(os().openHandles.empty());
    }
}

TEST_F(RefreshCycleTest, StepsRunInTheirFixedOrder) {
    attach(classOneTarget());
    refreshMaxHealthBonus();
    std::vector<std::string> milestones;
    for (const std::string& call : os().calls) {
        if (call.rfind("CreateToolhelp32Snapshot", 0) == 0 || call.rfind("GetLocalTime", 0) == 0 ||
            call.rfind("DrawTextW", 0) == 0)
            milestones.push_back(call.substr(0, call.find(')') + 1));
    }
    EXPECT_EQ(milestones,
              (std::vector<std::string>{"CreateToolhelp32Snapshot(0xF, 0x0)", "GetLocalTime()",
                                        "CreateToolhelp32Snapshot(0x8, 0x4D2)", "DrawTextW(0xF0)",
                                        "DrawTextW(0xF0)", "DrawTextW(0xF0)", "DrawTextW(0xF0)"}));
    // The clock is read right after the game check, before the local time.
    const auto& calls = os().calls;
    auto firstOpen = std::find_if(calls.begin(), calls.end(),
                                  [](const std::string& c) { return c.rfind("OpenProcess", 0) == 0; });
    auto localTime = std::find(calls.begin(), calls.end(), "GetLocalTime()");
    EXPECT_LT(firstOpen, localTime);
}

// What each step finds when it reads the game: the clock is read before the day line is composed, the
// statistics after both lines and before any figure, and the critical chance after the talent step and the
// attack texts, before the critical line.
TEST_F(RefreshCycleTest, EachReadFindsWhatTheStepsBeforeItLeft) {
    struct Case {
        FrameRoutine routine;
        int32_t damage; // after the talent step
    } cases[] = {{refreshMaxHealthBonus, 75}, {refreshLowHealthBonus, 92}, {refreshNoTalent, 66}};
    // 100 x 100 / 150 = 66.7 gives 66; twice the player's health adds 15 %: 75.9, 35 % health 40 %: 92.4.
    for (const Case& c : cases) {
        resetProgramState();
        attach(classOneTarget());
        GameValues& v = gameValues;
        v.clockLine = v.dayLine = v.attackText = v.healText = v.critLine = "old";
        v.hitDamage = -1;
        std::optional<GameValues> atClock, atFirstStatistic, atCritChance;
        os().onMemoryRead = [&](uint32_t address) {
            if (address == gameBase + 0x16A4698) atClock = gameValues;
            if (address == gameBase + 0x22F3564 && !atFirstStatistic) atFirstStatistic = gameValues;
            if (address == 0x10003030) atCritChance = gameValues; // the crit chance's own float
        };
        c.routine();
        os().onMemoryRead = nullptr;
        ASSERT_TRUE(atClock && atFirstStatistic && atCritChance);

        EXPECT_EQ(atClock->dayLine, "old");
        EXPECT_EQ(atFirstStatistic->clockLine, v.clockLine);
        EXPECT_EQ(atFirstStatistic->dayLine, v.dayLine);
        EXPECT_EQ(atFirstStatistic->targetClass, 0);
        EXPECT_EQ(atFirstStatistic->hitDamage, -1);

        EXPECT_EQ(atCritChance->targetClass, 1);
        EXPECT_EQ(atCritChance->hitDamage, c.damage);
        EXPECT_EQ(atCritChance->attackText, attackPrefixBytes + std::to_string(c.damage) + pointBytes);
        EXPECT_EQ(atCritChance->healText, v.healText);
        EXPECT_EQ(atCritChance->critLine, "old");
        EXPECT_EQ(v.critLine, critPrefixBytes + std::to_string(2 * c.damage) + pointBytes);
    }
}

// A refresh overwrites every statistic and the clock line: with 0 where a chain broke, with the same value
// where it did not.
TEST_F(RefreshCycleTest, EveryRefreshOverwritesEveryStatisticAndTheClockLine) {
    enum class Broken { PlayerPointer, TargetPointer, Clock };
    for (Broken broken : {Broken::PlayerPointer, Broken::TargetPointer, Broken::Clock}) {
        resetProgramState();
        attach(everyStatisticSet());
        refreshNoTalent();
        std::vector<double> before;
        for (const Statistic& statistic : statistics) {
            before.push_back(statistic.value());
            ASSERT_NE(before.back(), 0.0) << statistic.name;
        }
        const std::string clockLineBefore = gameValues.clockLine;
        ASSERT_NE(clockLineBefore, clockLineText(0.0f));

        const uint32_t player = 0x10000000;
        if (broken == Broken::PlayerPointer) os().writeInt32(gamePid, gameBase + 0x22F3564, 0);
        if (broken == Broken::TargetPointer) os().writeInt32(gamePid, player + 0x78, 0);
        if (broken == Broken::Clock) {
            ASSERT_EQ(os().process(gamePid).memory.erase(gameBase + 0x16A4698), 1u);
        }
        refreshNoTalent();

        for (size_t i = 0; i < std::size(statistics); ++i) {
            const Statistic& statistic = statistics[i];
            const bool zeroed = (broken == Broken::PlayerPointer && statistic.viaPlayer) ||
                                (broken == Broken::TargetPointer && statistic.viaTarget);
            EXPECT_EQ(statistic.value(), zeroed ? 0.0 : before[i])
                << statistic.name << " with broken case " << static_cast<int>(broken);
        }
        EXPECT_EQ(gameValues.clockLine, broken == Broken::Clock ? clockLineText(0.0f) : clockLineBefore)
            << static_cast<int>(broken);
    }
}

// Nothing is cached within a refresh or between refreshes: every chain starts again at its root.
TEST_F(RefreshCycleTest, ThePlayerPointerIsReadForEveryStatisticOfEveryRefresh) {
    attach(everyStatisticSet());
    char playerRoot[32];
    std::snprintf(playerRoot, sizeof playerRoot, ", 0x%X, ", gameBase + 0x22F3564);
    for (int refresh = 0; refresh < 2; ++refresh) {
        os().calls.clear();
        refreshMaxHealthBonus();
        const std::vector<std::string> reads = os().callsStartingWith("ReadProcessMemory");
        EXPECT_EQ(
            std::count_if(reads.begin(), reads.end(),
                          [&](const std::string& r) { return r.find(playerRoot) != std::string::npos; }),
            12)
            << refresh;
    }
}

// The check is by image name alone: a restarted game, or another program of that name, keeps the overlay
// running, and every read, still made with the attached process id, gives 0.
TEST_F(RefreshCycleTest, AnotherProcessOfTheGamesNameKeepsTheProgramRunningOnZeros) {
    struct Case {
        const char* what;
        void (*replaceTheGame)();
    } cases[] = {
        {"the game restarted under a new process id",
         [] { installGame(everyStatisticSet(), gameBase, 5678); }},
        {"another program of the same name", [] { fake::os().addProcess(777, "LEAGUE OF LEGENDS.EXE"); }},
    };
    for (const Case& c : cases) {
        resetProgramState();
        attach(everyStatisticSet());
        refreshNoTalent();
        ASSERT_NE(gameValues.attackDamage, 0);
        auto& processes = os().processes;
        processes.erase(std::find_if(processes.begin(), processes.end(),
                                     [](const fake::Process& p) { return p.id == gamePid; }));
        c.replaceTheGame();

        EXPECT_NO_THROW(refreshNoTalent()) << c.what;
        EXPECT_EQ(os().countCalls("TerminateProcess"), 0u) << c.what;
        for (const Statistic& statistic : statistics)
            EXPECT_EQ(statistic.value(), 0.0) << statistic.name << ", " << c.what;
        EXPECT_EQ(gameValues.clockLine, clockLineText(0.0f)) << c.what;
        EXPECT_TRUE(os().openHandles.empty());
    }
}

TEST_F(RefreshCycleTest, GameGoneEndsTheProgramBeforeAnyRead) {
    // A refused termination ends it all the same, by the call that cannot be refused.
    for (bool refused : {false, true}) {
        resetProgramState();
        attach(classOneTarget());
        os().processes.clear();
        os().terminationRefused = refused;
        EXPECT_EQ(exitCodeOf(refreshNoTalent), std::optional<win::UINT>(0)) << "went on without the game";
        EXPECT_TRUE(os().textDraws.empty());
        EXPECT_EQ(os().countCalls("ReadProcessMemory"), 0u);
        EXPECT_EQ(os().ending->call, refused ? "ExitProcess" : "TerminateProcess");
    }
}

// A snapshot that fails (or has no first entry) says nothing about the game: the frame goes on, and the reads
// find the game or not by themselves. Only a snapshot that worked and lacks the game ends the program.
TEST_F(RefreshCycleTest, OnlyASnapshotThatWorkedWithoutTheGameEndsTheProgram) {
    constexpr size_t refreshes = 4;
    const struct Row {
        const char* what;
        const char* failing;            // "CreateToolhelp32Snapshot" or "Process32First"
        std::set<size_t> failingChecks; // the refreshes whose game check fails, counted from 1
        size_t gameGoesBefore;          // that refresh's game check; 0: the game stays
        size_t endsAt;                  // the refresh that ends the program; 0: none does
    } rows[] = {
        {"the first refresh's snapshot fails", "CreateToolhelp32Snapshot", {1}, 0, 0},
        {"one fails in mid-match", "CreateToolhelp32Snapshot", {3}, 0, 0},
        {"two fail in a row", "CreateToolhelp32Snapshot", {2, 3}, 0, 0},
        {"a failure, then a good snapshot without the game", "CreateToolhelp32Snapshot", {2}, 2, 3},
        {"a snapshot that lists no process", "Process32First", {2}, 0, 0},
        {"no process listed, then a good snapshot without the game", "Process32First", {1}, 1, 2},
    };
    for (const Row& row : rows) {
        resetProgramState();
        attach(classOneTarget());
        // Each refresh takes two snapshots, the game check and then the marker's module lookup; only the
        // check walks processes.
        std::set<size_t>& failing = os().failures[row.failing];
        for (size_t check : row.failingChecks)
            failing.insert(row.failing == std::string("Process32First") ? check : 2 * check - 1);
        if (row.gameGoesBefore != 0)
            os().worldChanges = {{"CreateToolhelp32Snapshot", 2 * row.gameGoesBefore - 1,
                                  [](fake::Os& world) { world.endProcess(gamePid); }}};
        for (size_t refresh = 1; refresh <= refreshes; ++refresh) {
            const std::string at = std::string(row.what) + ", refresh " + std::to_string(refresh);
            const size_t drawn = os().textDraws.size(), reads = os().memoryReads;
            const std::optional<win::UINT> ended = exitCodeOf(refreshNoTalent);
            EXPECT_EQ(os().countCalls("CreateToolhelp32Snapshot(0xF, 0x0)"), refresh) << at;
            if (refresh == row.endsAt) {
                EXPECT_EQ(ended, std::optional<win::UINT>(0)) << at;
                EXPECT_EQ(os().memoryReads, reads) << at << ": read after the game had gone";
                EXPECT_EQ(os().textDraws.size(), drawn) << at;
                break;
            }
            EXPECT_EQ(ended, std::nullopt) << at;
            if (ended) break;
            EXPECT_EQ(os().textDraws.size(), drawn + 4) << at;
            const bool gameThere = row.gameGoesBefore == 0 || refresh < row.gameGoesBefore;
            EXPECT_EQ(gameValues.attackDamage, gameThere ? 100.0f : 0.0f) << at;
            EXPECT_EQ(gameValues.clockLine, clockLineText(gameThere ? 754.0f : 0.0f)) << at;
            EXPECT_TRUE(os().openHandles.empty()) << at;
        }
        EXPECT_EQ(os().ending.has_value(), row.endsAt != 0) << row.what;
    }
}

TEST_F(RefreshCycleTest, LostTargetKeepsClassAndFiguresFollowTheZeros) {
    attach(classOneTarget());
    refreshLowHealthBonus();
    // The target goes away: the class stays 1 and 0 of 0 counts as low health.
    os().writeInt32(gamePid, 0x10000000 + 0x78, 0);
    refreshLowHealthBonus();
    EXPECT_EQ(gameValues.targetClass, 1);
    EXPECT_EQ(gameValues.targetMaxHealth, 0);
    EXPECT_EQ(gameValues.hitDamage, 140); // 100 against 0 armour, then +40 %
}

// A target that fits no kind, with real statistics outside the bonus kind's bounds (armour 10, maximum
// health 6000), is counted as the last recognised one: after a bonus target it gets the talent's bonus,
// in a fresh program it does not. Base damage 100 against armour 10: 90.
TEST_F(RefreshCycleTest, UnrecognisedTargetIsCountedAsTheLastRecognisedOne) {
    struct Case {
        TalentChoice talent;
        bool afterBonusTarget;
        float health;
        int32_t expected;
    } cases[] = {
        {TalentChoice::MaxHealthBonus, true, 3000, 103}, // 6000 is twice 1000 or more: +15 %
        {TalentChoice::MaxHealthBonus, false, 3000, 90},
        {TalentChoice::LowHealthBonus, true, 2000, 126}, // a third of its health: +40 %
        {TalentChoice::LowHealthBonus, true, 3000, 90},  // half of it: no bonus
        {TalentChoice::LowHealthBonus, false, 2000, 90},
        {TalentChoice::NoTalent, true, 2000, 90},
    };
    GameScenario unrecognised = classOneTarget();
    unrecognised.targetArmour = 10, unrecognised.targetMaxHealth = 6000;
    for (const Case& c : cases) {
        resetProgramState();
        if (c.afterBonusTarget) {
            attach(classOneTarget());
            refreshWithoutDrawing(c.talent);
            fake::reset(); // the same program, now beside a game whose target fits no kind
        }
        unrecognised.targetHealth = c.health;
        attach(unrecognised);
        refreshWithoutDrawing(c.talent);
        EXPECT_EQ(gameValues.targetClass, c.afterBonusTarget ? 1 : 0) << c.health;
        EXPECT_EQ(gameValues.hitDamage, c.expected)
            << static_cast<int>(c.talent) << " " << c.afterBonusTarget << " " << c.health;
    }
}

TEST_F(RefreshCycleTest, BonusesNeverAccumulateAcrossFrames) {
    attach(classOneTarget());
    for (int frame = 0; frame < 3; ++frame)
        refreshMaxHealthBonus();
    EXPECT_EQ(gameValues.hitDamage, 75);
}

} // namespace
