// Target classes, damage after armour, the two talents, and the attack, heal and critical texts.
#include "figures/attack_figures.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "figures/game_values.h"
#include "tests/test_support.h"

namespace {

class AttackFiguresTest : public ProgramTest {
  protected:
    GameValues& v = gameValues;
};

struct TargetStats {
    int32_t arm, s20, s10, maxhp, s28;
    float marker;
};

// Each rule is met at each of its bounds and missed one step beyond it, from a target that meets no earlier
// rule; where a target meets two rules, the earlier one wins. Expected 0: no rule matched.
TEST_F(AttackFiguresTest, ClassifiesByTheFirstMatchingRule) {
    const float D = 0.5f, S = 0.833f; // the marker differs from 0.833, or does not
    // Single-precision neighbours of 0.833: one step (6e-8) is within the 1e-7 tolerance, two (1.2e-7) not.
    const float up1 = std::nextafter(S, 1.0f), up2 = std::nextafter(up1, 1.0f);
    const float down1 = std::nextafter(S, 0.0f), down2 = std::nextafter(down1, 0.0f);
    struct Case {
        TargetStats t;
        int32_t expected;
    } cases[] = {
        // 1: arm >= 25, s20 >= 25, s10 >= 45, maxhp <= 5000, marker differs.
        {{25, 30, 50, 4000, 0, D}, 1},
        {{24, 30, 50, 4000, 0, D}, 0},
        {{30, 25, 50, 4000, 0, D}, 1},
        {{30, 24, 50, 4000, 0, D}, 0},
        {{30, 30, 45, 4000, 0, D}, 1},
        {{30, 30, 44, 4000, 0, D}, 0},
        {{30, 30, 50, 5000, 0, D}, 1},
        {{30, 30, 50, 5001, 0, D}, 0},
        {{30, 30, 50, 4000, 0, S}, 0},
        {{30, 30, 50, 4000, 0, up1}, 0},
        {{30, 30, 50, 4000, 0, down1}, 0},
        {{30, 30, 50, 4000, 0, up2}, 1},
        {{30, 30, 50, 4000, 0, down2}, 1},
        // 2: arm < 25, s20 < 25, s10 > 10, maxhp < 3675.
        {{24, 10, 20, 3000, 0, D}, 2},
        {{25, 10, 20, 3000, 0, D}, 0},
        {{10, 24, 20, 3000, 0, D}, 2},
        {{10, 25, 20, 3000, 0, D}, 0},
        {{10, 10, 11, 3000, 0, D}, 2},
        {{10, 10, 10, 3000, 0, D}, 0},
        {{10, 10, 20, 3674, 0, D}, 2},
        {{10, 10, 20, 3675, 0, D}, 0},
        // 3: 21..200, 30..120, 100..180, 4900..13000, marker differs, s28 != 325. Health above 5000 (or
        // armour below 25) keeps rule 1 out.
        {{21, 60, 140, 6000, 0, D}, 3},
        {{20, 60, 140, 6000, 0, D}, 0},
        {{200, 60, 140, 6000, 0, D}, 3},
        {{201, 60, 140, 6000, 0, D}, 0},
        {{100, 30, 140, 6000, 0, D}, 3},
        {{100, 29, 140, 6000, 0, D}, 0},
        {{100, 120, 140, 6000, 0, D}, 3},
        {{100, 121, 140, 6000, 0, D}, 0},
        {{100, 60, 100, 6000, 0, D}, 3},
        {{100, 60, 99, 6000, 0, D}, 0},
        {{100, 60, 180, 6000, 0, D}, 3},
        {{100, 60, 181, 6000, 0, D}, 0},
        {{22, 60, 140, 4900, 0, D}, 3},
        {{22, 60, 140, 4899, 0, D}, 0},
        {{100, 60, 140, 13000, 0, D}, 3},
        {{100, 60, 140, 13001, 0, D}, 0},
        {{100, 60, 140, 6000, 0, S}, 0},
        {{100, 60, 140, 6000, 324, D}, 3},
        {{100, 60, 140, 6000, 325, D}, 0},
        {{100, 60, 140, 6000, 326, D}, 3},
        // 4: arm = 60, s20 = 60, s10 = 35, maxhp >= 1200.
        {{60, 60, 35, 1200, 0, D}, 4},
        {{59, 60, 35, 1200, 0, D}, 0},
        {{61, 60, 35, 1200, 0, D}, 0},
        {{60, 59, 35, 1200, 0, D}, 0},
        {{60, 61, 35, 1200, 0, D}, 0},
        {{60, 60, 34, 1200, 0, D}, 0},
        {{60, 60, 36, 1200, 0, D}, 0},
        {{60, 60, 35, 1199, 0, D}, 0},
        // 5: arm >= 50, s20 >= 40, s10 >= 100, maxhp >= 10000, 325 <= s28 <= 350. The marker keeps rule 3
        // out.
        {{50, 50, 110, 11000, 330, S}, 5},
        {{49, 50, 110, 11000, 330, S}, 0},
        {{60, 40, 110, 11000, 330, S}, 5},
        {{60, 39, 110, 11000, 330, S}, 0},
        {{60, 50, 100, 11000, 330, S}, 5},
        {{60, 50, 99, 11000, 330, S}, 0},
        {{60, 50, 110, 10000, 330, S}, 5},
        {{60, 50, 110, 9999, 330, S}, 0},
        {{60, 50, 110, 11000, 325, S}, 5},
        {{60, 50, 110, 11000, 324, S}, 0},
        {{60, 50, 110, 11000, 350, S}, 5},
        {{60, 50, 110, 11000, 351, S}, 0},
        // 6: arm >= 120, s20 >= 70, s10 >= 285, maxhp >= 12000.
        {{120, 80, 300, 13000, 0, D}, 6},
        {{119, 80, 300, 13000, 0, D}, 0},
        {{130, 70, 300, 13000, 0, D}, 6},
        {{130, 69, 300, 13000, 0, D}, 0},
        {{130, 80, 285, 13000, 0, D}, 6},
        {{130, 80, 284, 13000, 0, D}, 0},
        {{130, 80, 300, 12000, 0, D}, 6},
        {{130, 80, 300, 11999, 0, D}, 0},
        // 7: 40..200, 40..200, s10 >= 150, 2700..5500. The marker keeps rules 1 and 3 out.
        {{40, 100, 160, 4000, 0, S}, 7},
        {{39, 100, 160, 4000, 0, S}, 0},
        {{200, 100, 160, 4000, 0, S}, 7},
        {{201, 100, 160, 4000, 0, S}, 0},
        {{100, 40, 160, 4000, 0, S}, 7},
        {{100, 39, 160, 4000, 0, S}, 0},
        {{100, 200, 160, 4000, 0, S}, 7},
        {{100, 201, 160, 4000, 0, S}, 0},
        {{100, 100, 150, 4000, 0, S}, 7},
        {{100, 100, 149, 4000, 0, S}, 0},
        {{100, 100, 160, 2700, 0, S}, 7},
        {{100, 100, 160, 2699, 0, S}, 0},
        {{100, 100, 160, 5500, 0, S}, 7},
        {{100, 100, 160, 5501, 0, S}, 0},
        // Two rules met: the earlier one wins.
        {{40, 40, 150, 3000, 0, D}, 1},      // 1 and 7
        {{40, 40, 150, 3000, 0, S}, 7},      // the same target without rule 1
        {{30, 30, 100, 4900, 0, D}, 1},      // 1 and 3
        {{40, 40, 150, 5100, 0, D}, 3},      // 3 and 7
        {{100, 60, 140, 11000, 330, D}, 3},  // 3 and 5
        {{200, 120, 180, 13000, 325, D}, 5}, // 5 alone: 3 excludes 325
        {{120, 70, 285, 12000, 325, D}, 5},  // 5 and 6
        // A lost target meets no rule; a NaN marker never differs.
        {{0, 0, 0, 0, 0, 0.0f}, 0},
        {{40, 40, 200, 4000, 0, std::numeric_limits<float>::quiet_NaN()}, 7},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        v = GameValues{};
        v.targetArmour = c.t.arm, v.targetStatAt20 = c.t.s20, v.targetStatAt10 = c.t.s10;
        v.targetMaxHealth = c.t.maxhp, v.targetStatAt28 = c.t.s28, v.markerValue = c.t.marker;
        classifyTarget();
        EXPECT_EQ(v.targetClass, c.expected)
            << "row " << i << ": " << c.t.arm << " " << c.t.s20 << " " << c.t.s10 << " " << c.t.maxhp << " "
            << c.t.s28 << " " << c.t.marker;
    }
}

TEST_F(AttackFiguresTest, UnmatchedTargetKeepsThePreviousClass) {
    v.targetClass = 1;
    classifyTarget(); // all statistics 0: no rule matches
    EXPECT_EQ(v.targetClass, 1);
    v.targetArmour = 60, v.targetStatAt20 = 60, v.targetStatAt10 = 35, v.targetMaxHealth = 2000;
    classifyTarget();
    EXPECT_EQ(v.targetClass, 4);
}

TEST_F(AttackFiguresTest, BaseDamageAfterArmourAndPenetration) {
    struct Case {
        int32_t attack, armour, penFlat, penPercent, expected;
    } cases[] = {
        {100, 50, 0, 0, 66},
        {100, 50, 0, 35, 75},
        {100, 50, 10, 35, 79},
        {200, -20, 0, 0, 250},
        {100, 0, 0, 0, 100},
        {0, 0, 0, 0, 0},
        {100, -100, 0, 0, 0},    // zero denominator
        {100, -200, 0, 0, -100}, // negative denominator shows a negative damage
        {100, 50, 0, 100, 100},
        // The kept share is single precision: 0.8f is 0.80000001192, so 125 x k = 100.0000015 and
        // 5000 / 200.0000015 = 24.99999985. In double the denominator is 200 and the damage 25; a
        // denominator or a quotient rounded to single precision gives 25 as well.
        {50, 125, 0, 20, 24},
        // The kept share worked out in single precision (1.0f - 0.09f), rather than in double and then
        // rounded, is one single-precision step lower: 200.
        {291, 50, 0, 9, 199},
        // The quotient's grouping: (97 x 100) / 194 is 50 exactly, 97 x (100 / 194) is
        // 49.99999999999999 and so 49.
        {97, 94, 0, 0, 50},
        // 135 / (108 / 100) is 124.99999999999999: 124.
        {135, 8, 0, 0, 125},
        // Extreme values neither overflow nor end in undefined behaviour.
        {std::numeric_limits<int32_t>::max(), 0, 0, 0, std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int32_t>::min(), 0, -49},
        {1000, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int32_t>::min(), 0},
    };
    for (const Case& c : cases) {
        v.attackDamage = c.attack, v.targetArmour = c.armour, v.armourPenFlat = c.penFlat;
        v.armourPenPercent = c.penPercent;
        computeBaseDamage();
        EXPECT_EQ(v.hitDamage, c.expected)
            << c.attack << " " << c.armour << " " << c.penFlat << " " << c.penPercent;
    }
}

// Each bracket's lower bound is k x own, with own 1000: one below it the previous bracket applies. The
// factors are single precision, so 1000 gets 1059 (not 1060) in bracket 2: 0.06f is 0.05999999866.
TEST_F(AttackFiguresTest, MaxHealthBonus) {
    struct Case {
        int32_t own, target, targetClass, damage, expected;
    } cases[] = {
        {1000, 1000, 1, 1000, 1000}, // not greater: no bonus
        {1000, 1001, 1, 1000, 1050},
        {1000, 1050, 1, 100, 105},
        {1000, 1099, 1, 1000, 1050},
        {1000, 1100, 1, 1000, 1059},
        {1000, 1100, 1, 100, 105}, // 105.99999987: 106 if the factor were a double
        {1000, 1199, 1, 1000, 1059},
        {1000, 1200, 1, 1000, 1070},
        {1000, 1200, 1, 100, 107},
        {1000, 1299, 1, 1000, 1070},
        {1000, 1300, 1, 1000, 1079},
        {1000, 1300, 1, 100, 107}, // 0.08f is 0.07999999821
        {1000, 1399, 1, 1000, 1079},
        {1000, 1400, 1, 1000, 1090},
        {1000, 1400, 1, 100, 109},
        {1000, 1499, 1, 1000, 1090},
        {1000, 1500, 1, 1000, 1100},
        {1000, 1500, 1, 100, 110},
        {1000, 1599, 1, 1000, 1100},
        {1000, 1600, 1, 1000, 1109},
        {1000, 1600, 1, 100, 110}, // 0.11f is 0.10999999940
        {1000, 1699, 1, 1000, 1109},
        {1000, 1700, 1, 1000, 1119},
        {1000, 1700, 1, 100, 111},
        {1000, 1799, 1, 1000, 1119},
        {1000, 1800, 1, 1000, 1129},
        {1000, 1800, 1, 100, 112},
        {1000, 1899, 1, 1000, 1129},
        {1000, 1900, 1, 1000, 1140},
        {1000, 1900, 1, 100, 114},
        {1000, 1999, 1, 1000, 1140},
        {1000, 2000, 1, 1000, 1150},
        {1000, 2000, 1, 100, 115},
        {1000, 99999, 1, 1000, 1150},
        {700, 770, 1, 1000, 1059}, // 1.1 x 700 is 770.0000000000001: reached within the tolerance
        // The bound is the multiple of own health, with the tolerance in health points: 1130922 is 0.1
        // below 1.1 x 1028111. Its ratio to own health (1.0999999027) is within 1e-7 of 1.1, which would
        // give bracket 2 (1059).
        {1028111, 1130922, 1, 1000, 1050},
        // damage + damage x p, not damage x (1 + p): the product rounds once where the sum of a product
        // rounds twice, and here the single rounding lands below 742969739.
        {1000, 1100, 1, 700914849, 742969739},
        {1000, 99999, 0, 1000, 1000}, // only class 1 gets the bonus
        {1000, 99999, 2, 1000, 1000},
        {1000, 99999, 7, 1000, 1000},
        {0, 1, 1, 1000, 1150},      // 1 reaches 2.0 x 0
        {-100, -50, 1, 1000, 1150}, // -50 reaches 2.0 x -100
    };
    for (const Case& c : cases) {
        v = GameValues{};
        v.targetClass = c.targetClass, v.ownMaxHealth = c.own, v.targetMaxHealth = c.target;
        v.hitDamage = c.damage;
        applyMaxHealthBonus();
        EXPECT_EQ(v.hitDamage, c.expected)
            << c.own << " " << c.target << " class " << c.targetClass << " damage " << c.damage;
    }
}

TEST_F(AttackFiguresTest, LowHealthBonus) {
    struct Case {
        int32_t targetClass, health, maxHealth, damage, expected;
    } cases[] = {
        {1, 400, 1000, 100, 140},
        {1, 401, 1000, 100, 100},
        {1, 0, 0, 100, 140}, // lost target keeps class 1
        {1, 400, 1000, 5, 7},
        {2, 1, 1000, 100, 100},
        // 0.4 is a double: 0.4 x 1000000035 = 400000014, which 400000015 is above. With 0.4f the bound
        // would be 400000019.96, or 400000032 if worked in single precision.
        {1, 400000015, 1000000035, 100, 100},
        // 40000002 x 0.4 = 16000000.8 gives 56000002; 0.4f (0.40000000596) would give 56000003.04, and
        // the whole step in single precision 56000000.
        {1, 400, 1000, 40000002, 56000002},
        // damage + damage x 0.4 is 45 + 18 = 63; damage x 1.4, or x (1.0 + 0.4), is
        // 62.99999999999999 and so 62.
        {1, 400, 1000, 45, 63},
        // The bound is 0.4 x maximum health, with the tolerance in health points: 801183 is 0.2 above
        // 0.4 x 2002957. Its ratio to the maximum (0.40000009985) is within 1e-7 of 0.4 and would get the
        // bonus.
        {1, 801183, 2002957, 100, 100},
    };
    for (const Case& c : cases) {
        v = GameValues{};
        v.targetClass = c.targetClass, v.targetHealth = c.health, v.targetMaxHealth = c.maxHealth;
        v.hitDamage = c.damage;
        applyLowHealthBonus();
        EXPECT_EQ(v.hitDamage, c.expected) << c.health << "/" << c.maxHealth;
    }
}

TEST_F(AttackFiguresTest, BonusesSaturateInsteadOfOverflowing) {
    v.targetClass = 1, v.hitDamage = std::numeric_limits<int32_t>::max();
    applyLowHealthBonus();
    EXPECT_EQ(v.hitDamage, std::numeric_limits<int32_t>::max());
    v.ownMaxHealth = 1, v.targetMaxHealth = 5;
    applyMaxHealthBonus();
    EXPECT_EQ(v.hitDamage, std::numeric_limits<int32_t>::max());
    composeCritLine();
    EXPECT_NE(v.critLine.find("2147483647"), std::string::npos);
}

TEST_F(AttackFiguresTest, AttackAndHealTexts) {
    struct Case {
        int32_t damage, lifeSteal;
        const char* attack;
        const char* heal;
    } cases[] = {
        {105, 10, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 105 \xB5\xE3", "10.5"},
        {123, 7, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 123 \xB5\xE3", "8.61"},
        {-7, 0, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 -7 \xB5\xE3", "0"},
        {0, 0, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 0 \xB5\xE3", "0"},
        // A negative damage heals negatively, and the text keeps the sign.
        {-100, 10, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 -100 \xB5\xE3", "-10"},
        {-7, 3, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 -7 \xB5\xE3", "-0.21"},
        {-1, 1, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 -1 \xB5\xE3", "-0.01"},
        // A negative life steal read from memory does the same to a positive damage, and two signs cancel.
        {100, -10, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 100 \xB5\xE3", "-10"},
        {-100, -10, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 -100 \xB5\xE3", "10"},
        {2147483647, 2147483647,
         "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 2147483647 \xB5\xE3",
         "4.611686014132e+16"},
        // The heal is (damage x life steal) / 100, exact here before the one rounding; each other grouping
        // rounds first and moves the 13th digit: damage x (life steal / 100) gives .5, damage / 100 x life
        // steal gives 137, damage x life steal x 0.01 gives .7. (8.61 above tells single precision apart.)
        {2146383355, 4659, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 2146383355 \xB5\xE3",
         "100000000509.4"},
        {2147305135, 4657, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 2147305135 \xB5\xE3",
         "100000000136.9"},
        {2147305145, 4657, "\xB9\xA5\xBB\xF7\xD2\xBB\xB4\xCE\xBF\xC9\xD4\xEC\xB3\xC9 2147305145 \xB5\xE3",
         "100000000602.6"},
    };
    for (const Case& c : cases) {
        v.hitDamage = c.damage, v.lifeStealPercent = c.lifeSteal;
        composeAttackTexts();
        EXPECT_EQ(v.attackText, c.attack) << c.damage << " " << c.lifeSteal;
        EXPECT_EQ(v.healText, c.heal) << c.damage << " " << c.lifeSteal;
    }
}

TEST_F(AttackFiguresTest, CritLineDoublesTheDamage) {
    v.hitDamage = 57, v.critChancePercent = 25;
    composeCritLine();
    EXPECT_EQ(v.critLine, "\xD3\xD0 25% \xB8\xC5\xC2\xCA \xB1\xA9\xBB\xF7\xC9\xCB\xBA\xA6\xA3\xBA"
                          "114 \xB5\xE3");
    v = GameValues{};
    composeCritLine();
    EXPECT_EQ(v.critLine, "\xD3\xD0 0% \xB8\xC5\xC2\xCA \xB1\xA9\xBB\xF7\xC9\xCB\xBA\xA6\xA3\xBA"
                          "0 \xB5\xE3");
    // Doubled in double: 16777217 is the first whole number single precision cannot hold (it would give
    // 33554432).
    v.hitDamage = 16777217;
    composeCritLine();
    EXPECT_EQ(v.critLine, "\xD3\xD0 0% \xB8\xC5\xC2\xCA \xB1\xA9\xBB\xF7\xC9\xCB\xBA\xA6\xA3\xBA"
                          "33554434 \xB5\xE3");
}

} // namespace
