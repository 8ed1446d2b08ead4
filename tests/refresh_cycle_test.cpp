// One refresh per talent, from the game check to the four drawn lines.
#include "app/refresh_cycle.h"

#include "figures/game_values.h"
#include "overlay/renderer.h"
#include "tests/test_support.h"

namespace {

class RefreshCycleTest : public ProgramTest {
  protected:
    void attach(const GameScenario& scenario) {
        installGame(scenario);
        gameAttachment.gameProcessId = gamePid;
        gameAttachment.gameModuleBase = gameBase;
        gameAttachment.playerRoot = gameBase + 0x22F3564;
        gameAttachment.clockAddress = gameBase + 0x16A4698;
        openScene();
    }
    std::string drawn(size_t line) { return os().textDraws.at(line).text; }
};

// A class-1 target with twice the player's health, at 35 % health: both talents apply.
GameScenario classOneTarget() {
    GameScenario s;
    s.targetArmour = 50, s.targetStatAt20 = 30, s.targetStatAt10 = 60, s.targetMaxHealth = 2000;
    s.targetHealth = 700, s.ownMaxHealth = 1000, s.attackDamage = 100, s.lifeSteal = 10, s.critChance = 25;
    s.marker = 0.5f;
    return s;
}

const char* const attackPrefix = "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 ";
const char* const healJoin = " \xB5\xE3 \xBF\xC9\xD2\xD4\xBB\xD8\xD1\xAA ";
const char* const pointWord = " \xB5\xE3";
const char* const critPrefix = "\xD3\xD0 25% \xB8\xC5\xC2\xCA \xB1\xA9\xBB\xF7\xC9\xCB\xBA\xA6\xA3\xBA";

TEST_F(RefreshCycleTest, EachTalentGivesItsOwnAttackAndCritLines) {
    struct Case {
        FrameRoutine routine;
        std::string damage, heal, crit;
    } cases[] = {
        {refreshMaxHealthBonus, "75", "7.5", "150"}, // 66 + 15 %
        {refreshLowHealthBonus, "92", "9.2", "184"}, // 66 + 40 %
        {refreshNoTalent, "66", "6.6", "132"},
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
            call.rfind("DrawTextA", 0) == 0)
            milestones.push_back(call.substr(0, call.find(')') + 1));
    }
    EXPECT_EQ(milestones,
              (std::vector<std::string>{"CreateToolhelp32Snapshot(0xF, 0x0)", "GetLocalTime()",
                                        "CreateToolhelp32Snapshot(0x8, 0x4D2)", "DrawTextA(0xF0)",
                                        "DrawTextA(0xF0)", "DrawTextA(0xF0)", "DrawTextA(0xF0)"}));
    // The clock is read right after the game check, before the local time.
    const auto& calls = os().calls;
    auto firstOpen = std::find_if(calls.begin(), calls.end(),
                                  [](const std::string& c) { return c.rfind("OpenProcess", 0) == 0; });
    auto localTime = std::find(calls.begin(), calls.end(), "GetLocalTime()");
    EXPECT_LT(firstOpen, localTime);
}

TEST_F(RefreshCycleTest, GameGoneEndsTheProgramBeforeAnyRead) {
    // A refused termination ends it all the same, by the call that cannot be refused.
    for (bool refused : {false, true}) {
        resetProgramState();
        attach(classOneTarget());
        os().processes.clear();
        os().terminationRefused = refused;
        try {
            refreshNoTalent();
            FAIL() << "the refresh went on without the game";
        } catch (const fake::ProcessTerminated& ended) {
            EXPECT_EQ(ended.exitCode, 0u);
        }
        EXPECT_TRUE(os().textDraws.empty());
        EXPECT_EQ(os().countCalls("ReadProcessMemory"), 0u);
        EXPECT_EQ(os().countCalls("ExitProcess(0x0)"), refused ? 1u : 0u);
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

TEST_F(RefreshCycleTest, BonusesNeverAccumulateAcrossFrames) {
    attach(classOneTarget());
    for (int frame = 0; frame < 3; ++frame)
        refreshMaxHealthBonus();
    EXPECT_EQ(gameValues.hitDamage, 75);
}

} // namespace
