// The simulated game's scenario text: which key sets which value, what is skipped, and the sample files.
#include "gamesim/scenario.h"

#include <gtest/gtest.h>

#include "app/attach.h"
#include "app/refresh_cycle.h"
#include "figures/game_values.h"
#include "tests/test_support.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using gamesim::applyScenarioText;
using gamesim::Scenario;
using gamesim::TextRequests;

namespace {

// Ties a key of the scenario text to its member through a pointer to member, so one loop can check
// any float as s.*f.field. Both differences and the per-key test run over this table, so a float
// missing from it is neither set by that test nor compared.
struct FloatField {
    const char* key;
    float Scenario::*field;
};

// Written out here rather than taken from the parser, so a key wired to the wrong field shows.
const FloatField floatFields[] = {
    {"attackDamage", &Scenario::attackDamage},
    {"critChance", &Scenario::critChance},
    {"lifeSteal", &Scenario::lifeSteal},
    {"armourPenFlat", &Scenario::armourPenFlat},
    {"armourPenPercent", &Scenario::armourPenPercent},
    {"ownMaxHealth", &Scenario::ownMaxHealth},
    {"targetArmour", &Scenario::targetArmour},
    {"targetStat10", &Scenario::targetStat10},
    {"targetStat20", &Scenario::targetStat20},
    {"targetStat28", &Scenario::targetStat28},
    {"targetHealth", &Scenario::targetHealth},
    {"targetMaxHealth", &Scenario::targetMaxHealth},
    {"marker", &Scenario::marker},
    {"clock", &Scenario::clockSeconds},
};

// Names every field that differs, comparing bits so that NaN equals itself.
std::vector<std::string> differences(const Scenario& a, const Scenario& b) {
    // Names come out in table order, then target, then clockStill, whatever order the text set
    // them in, so expected lists must follow that order. An empty result means that no listed
    // field changed. The bit comparison also tells -0 from 0.
    std::vector<std::string> names;
    for (const FloatField& f : floatFields)
        if (std::bit_cast<uint32_t>(a.*f.field) != std::bit_cast<uint32_t>(b.*f.field))
            names.push_back(f.key);
    if (a.targetPresent != b.targetPresent) names.push_back("target");
    if (a.clockStill != b.clockStill) names.push_back("clockStill");
    return names;
}

// Binary mode keeps carriage returns, so the parser gets the sample's line endings as they are
// stored. A file that will not open fails the check here but does not stop the caller, which goes
// on with an empty text.
std::string fileText(const std::string& name) {
    std::ifstream in(std::string(GAMESIM_SCENARIO_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(GamesimScenario, EachKeySetsItsOwnFieldAndNoOther) {
    for (const FloatField& f : floatFields) {
        SCOPED_TRACE(f.key);
        Scenario s;
        // Held in a named string because skippedLines stores string views, which do not own their
        // characters. 12345.5 is exact in a float, so the equality below needs no tolerance.
        const std::string text = std::string(f.key) + "=12345.5";
        const TextRequests requests = applyScenarioText(text, s);
        EXPECT_EQ(s.*f.field, 12345.5f);
        EXPECT_EQ(differences(s, Scenario{}), std::vector<std::string>{f.key});
        EXPECT_EQ(requests.clockGiven, std::string(f.key) == "clock");
        EXPECT_TRUE(requests.skippedLines.empty());
        EXPECT_FALSE(requests.exitCode.has_value());
    }
}

// Each switch is first turned away from its default and then back. Writing the default alone would
// also pass with a parser that ignored the key.
TEST(GamesimScenario, SwitchesTakeOneOrZero) {
    const struct {
        const char* key;
        bool Scenario::*field;
    } switches[] = {{"target", &Scenario::targetPresent}, {"clockStill", &Scenario::clockStill}};
    for (const auto& w : switches) {
        SCOPED_TRACE(w.key);
        Scenario s;
        const bool start = s.*w.field;
        applyScenarioText(std::string(w.key) + (start ? "=0" : "=1"), s);
        EXPECT_EQ(s.*w.field, !start);
        EXPECT_EQ(differences(s, Scenario{}), std::vector<std::string>{w.key});
        // The second text goes into the same scenario, so the digit not used above is shown to act
        // too. clockGiven must stay false even for clockStill, whose name begins with clock.
        const TextRequests requests = applyScenarioText(std::string(w.key) + (start ? "=1" : "=0"), s);
        EXPECT_EQ(s.*w.field, start);
        EXPECT_FALSE(requests.clockGiven);
    }
}

TEST(GamesimScenario, ReadsDecimalFloatsInTheirUsualForms) {
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"marker=0.833", 0.833f},       {"marker=-7.25", -7.25f}, {"marker=1e3", 1000.0f},
        {"marker=2.5E-1", 0.25f},       {"marker=42", 42.0f},     {"  marker  =  3.5  ", 3.5f},
        {"\tmarker=0.125\t\r", 0.125f}, {"marker=-0", -0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Scenario s;
        const TextRequests requests = applyScenarioText(c.text, s);
        // Compared as bits because -0.0f == 0.0f is true: with a plain comparison, the "-0" row
        // would pass even if the sign were lost.
        EXPECT_EQ(std::bit_cast<uint32_t>(s.marker), std::bit_cast<uint32_t>(c.expected));
        EXPECT_TRUE(requests.skippedLines.empty());
    }
}

// The words nan, inf and -inf are accepted as values, whereas a number too large for a float, such
// as 1e40, is skipped in the next test. NaN equals nothing, itself included, hence isnan.
TEST(GamesimScenario, StagesNonFiniteValues) {
    Scenario s;
    applyScenarioText("marker=nan\nattackDamage=inf\ncritChance=-inf", s);
    EXPECT_TRUE(std::isnan(s.marker));
    EXPECT_EQ(s.attackDamage, INFINITY);
    EXPECT_EQ(s.critChance, -INFINITY);
}

// Covers malformed numbers, keys in the wrong case, switches other than 0 or 1, and values out of
// range: 1e40 is beyond the largest float, about 3.4e38, and 99999999999 is beyond the int32_t
// limit of 2147483647.
TEST(GamesimScenario, UnreadableLinesAreSkippedAndChangeNothing) {
    const char* lines[] = {
        "attackDamage=",     "attackDamage=12abc", "attackDamage=1,5", "attackDamage=+5", "attackDamage 12",
        "attackDamage",      "AttackDamage=12",    "attack Damage=12", "speed=3",         "=5",
        "attackDamage=1e40", "attackDamage=0x10",  "target=2",         "target=yes",      "target=",
        "target=1.0",        "clockStill=true",    "clockStill=",      "clock=soon",      "exit=abc",
        "exit=1.5",          "exit now",           "exit=99999999999", "exit=",           "EXIT",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Scenario s;
        const TextRequests requests = applyScenarioText(line, s);
        EXPECT_EQ(differences(s, Scenario{}), std::vector<std::string>{});
        // The line is reported whole, key included, and exactly once.
        EXPECT_EQ(requests.skippedLines, std::vector<std::string_view>{line});
        EXPECT_FALSE(requests.clockGiven);
        EXPECT_FALSE(requests.exitCode.has_value());
    }
}

// Unlike the unreadable lines above, these must not be reported. A # counts after leading blanks
// too, and a commented clock or exit makes no request.
TEST(GamesimScenario, BlankLinesAndCommentsArePassedOverSilently) {
    for (const char* text : {"", "\n\n", "   \r\n", "# attackDamage=5", "  #exit", "#clock=3\n\t\n"}) {
        SCOPED_TRACE(text);
        Scenario s;
        const TextRequests requests = applyScenarioText(text, s);
        EXPECT_EQ(differences(s, Scenario{}), std::vector<std::string>{});
        EXPECT_TRUE(requests.skippedLines.empty());
        EXPECT_FALSE(requests.clockGiven);
        EXPECT_FALSE(requests.exitCode.has_value());
    }
}

TEST(GamesimScenario, ReadsEveryLineOfAWindowsFileAndLaterLinesWin) {
    Scenario s;
    // The UTF-8 byte order mark has a literal of its own because a hex escape takes in every hex
    // digit that follows: joined to the next literal, \xBF would swallow the "a" of attackDamage.
    const TextRequests requests =
        applyScenarioText("\xEF\xBB\xBF"
                          "attackDamage=1\r\ncritChance=2\r\nbogus\r\nattackDamage=3",
                          s);
    EXPECT_EQ(s.attackDamage, 3.0f);
    EXPECT_EQ(s.critChance, 2.0f);
    EXPECT_EQ(differences(s, Scenario{}), (std::vector<std::string>{"attackDamage", "critChance"}));
    // The reported line carries no carriage return, although the text ends it with \r\n.
    EXPECT_EQ(requests.skippedLines, std::vector<std::string_view>{"bogus"});
}

// A bare exit means code 0. Reading goes on past an exit line, so with "exit=1\nexit=2" the code
// is 2.
TEST(GamesimScenario, ExitRequestsCarryTheirCode) {
    const struct {
        const char* text;
        int32_t code;
    } cases[] = {
        {"exit", 0},
        {"exit=3", 3},
        {"exit=-1", -1},
        {"  exit = 7 \r\n", 7},
        {"marker=1\nexit\n", 0},
        {"exit=1\nexit=2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Scenario s;
        const TextRequests requests = applyScenarioText(c.text, s);
        // Fatal, because the next check dereferences the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(requests.exitCode.has_value());
        EXPECT_EQ(*requests.exitCode, c.code);
        EXPECT_TRUE(requests.skippedLines.empty());
    }
}

TEST(GamesimScenario, MidgameTargetIsInTheClassWhereBothTalentsAct) {
    Scenario s;
    const std::string text = fileText("midgame.txt");
    const TextRequests requests = applyScenarioText(text, s);
    EXPECT_TRUE(requests.skippedLines.empty());
    EXPECT_TRUE(requests.clockGiven);
    EXPECT_FALSE(requests.exitCode.has_value());
    EXPECT_TRUE(s.targetPresent);
    // These are bounds, not exact values, so the sample's numbers may change within them without a
    // change here.
    EXPECT_GE(s.targetArmour, 25.0f);
    EXPECT_GE(s.targetStat20, 25.0f);
    EXPECT_GE(s.targetStat10, 45.0f);
    EXPECT_LE(s.targetMaxHealth, 5000.0f);
    EXPECT_NE(s.marker, 0.833f);
    EXPECT_LT(s.targetHealth, s.targetMaxHealth);
}

// The Wine checks tell the default talent by its attack line over this sample, which only it can raise.
using GamesimSample = ProgramTest;

// The sample takes the program's own route: staged in the fake game, located, then refreshed once
// per talent. The results pass through the shared gameValues, so hitWith returns the damage right
// after its refresh.
TEST_F(GamesimSample, MidgameHitIsRaisedByTheMaxHealthTalentAlone) {
    Scenario s;
    applyScenarioText(fileText("midgame.txt"), s);
    installGame(gameScenarioOf(s));
    locateGame();
    const auto hitWith = [](TalentChoice talent) {
        refreshWithoutDrawing(talent);
        return gameValues.hitDamage;
    };
    const int32_t plain = hitWith(TalentChoice::NoTalent);
    // A positive baseline keeps the equality below from passing merely because both hits are 0.
    EXPECT_GT(plain, 0);
    EXPECT_GT(hitWith(TalentChoice::MaxHealthBonus), plain);
    EXPECT_EQ(hitWith(TalentChoice::LowHealthBonus), plain);
}

TEST(GamesimScenario, NoTargetSampleClearsTheTarget) {
    Scenario s;
    const std::string text = fileText("no_target.txt");
    const TextRequests requests = applyScenarioText(text, s);
    // Checked first, so that a misspelt line in the sample shows up as skipped and not only as a
    // target still present.
    EXPECT_TRUE(requests.skippedLines.empty());
    EXPECT_FALSE(requests.exitCode.has_value());
    EXPECT_FALSE(s.targetPresent);
}
