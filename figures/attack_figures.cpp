// Arithmetic is in double, step by step; the talent percentages and the penetration multiplier are
// single-precision values widened to double, which is why 100 in the 6 % bracket gives 105, not 106.
#include "figures/attack_figures.h"

#include <cstdint>

#include "figures/game_values.h"
#include "figures/numbers.h"

namespace {

// A stored single-precision 0.833 lies within tolerance of this, so it does not count as differing.
constexpr double markerReference = 0.8330000043;

bool inRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

int32_t matchingClass(const GameValues& v) {
    const int32_t arm = v.targetArmour, s10 = v.targetStatAt10, s20 = v.targetStatAt20,
                  s28 = v.targetStatAt28, maxhp = v.targetMaxHealth;
    const bool markerDiffers = differs(static_cast<double>(v.markerValue), markerReference);
    if (arm >= 25 && s20 >= 25 && s10 >= 45 && maxhp <= 5000 && markerDiffers) return 1;
    if (arm < 25 && s20 < 25 && s10 > 10 && maxhp < 3675) return 2;
    if (inRange(arm, 21, 200) && inRange(s20, 30, 120) && inRange(s10, 100, 180) &&
        inRange(maxhp, 4900, 13000) && markerDiffers && s28 != 325)
        return 3;
    if (arm == 60 && s20 == 60 && s10 == 35 && maxhp >= 1200) return 4;
    if (arm >= 50 && s20 >= 40 && s10 >= 100 && maxhp >= 10000 && inRange(s28, 325, 350)) return 5;
    if (arm >= 120 && s20 >= 70 && s10 >= 285 && maxhp >= 12000) return 6;
    if (inRange(arm, 40, 200) && inRange(s20, 40, 200) && s10 >= 150 && inRange(maxhp, 2700, 5500)) return 7;
    return 0;
}

// Bracket bounds 1.1 ... 2.0 (double) and their single-precision factors.
struct Bracket {
    double multiple;
    float factor;
};
constexpr Bracket maxHealthBrackets[] = {
    {1.1, 0.06f}, {1.2, 0.07f}, {1.3, 0.08f}, {1.4, 0.09f}, {1.5, 0.10f},
    {1.6, 0.11f}, {1.7, 0.12f}, {1.8, 0.13f}, {1.9, 0.14f}, {2.0, 0.15f},
};
constexpr float belowFirstBracketFactor = 0.05f;

void raiseHitDamage(double factor) {
    const double damage = gameValues.hitDamage;
    gameValues.hitDamage = toInt32(damage + damage * factor);
}

} // namespace

void classifyTarget() {
    if (int32_t found = matchingClass(gameValues); found != 0) gameValues.targetClass = found;
}

void computeBaseDamage() {
    const GameValues& v = gameValues;
    const double effectiveArmour = static_cast<double>(int64_t{v.targetArmour} - v.armourPenFlat);
    const double keptArmour = static_cast<float>(1.0 - v.armourPenPercent / 100.0);
    const double denominator = effectiveArmour * keptArmour + 100.0;
    // A zero denominator shows as 0 damage rather than an infinite one.
    gameValues.hitDamage = denominator == 0.0 ? 0 : toInt32((v.attackDamage * 100.0) / denominator);
}

void applyMaxHealthBonus() {
    const GameValues& v = gameValues;
    if (v.targetClass != 1 || v.targetMaxHealth <= v.ownMaxHealth) return;
    const double target = v.targetMaxHealth, own = v.ownMaxHealth;
    float factor = belowFirstBracketFactor;
    for (const Bracket& bracket : maxHealthBrackets) {
        if (reaches(target, bracket.multiple * own)) factor = bracket.factor;
    }
    raiseHitDamage(factor);
}

void applyLowHealthBonus() {
    const GameValues& v = gameValues;
    if (v.targetClass == 1 && atMost(v.targetHealth, 0.4 * v.targetMaxHealth)) raiseHitDamage(0.4);
}

void composeAttackTexts() {
    GameValues& v = gameValues;
    v.attackText = "攻击一次可造成 " + formatInt(v.hitDamage) + " 点";
    const double heal = static_cast<double>(v.hitDamage) * v.lifeStealPercent / 100.0;
    v.healText = formatDouble(heal == 0.0 ? 0.0 : heal); // life steal 0 reads "0", also for a negative damage
}

void composeCritLine() {
    GameValues& v = gameValues;
    const int32_t critDamage = toInt32(v.hitDamage * 2.0);
    v.critLine = "有 " + formatInt(v.critChancePercent) + "% 概率 暴击伤害：" + formatInt(critDamage) + " 点";
}
