// Prints the figures and texts of a fixed table of cases, one line each, texts as hex bytes. Built both
// natively and as a 32-bit Windows program; the two outputs must be identical, which shows that the i686
// build rounds and formats exactly like the native one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "figures/attack_figures.h"
#include "figures/clock_lines.h"
#include "figures/game_values.h"
#include "overlay/text_panel.h"

namespace {

// A fixed generator, so both builds see the same inputs.
uint32_t state = 12345;
uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state;
}
int32_t between(int32_t low, int32_t high) {
    return low + static_cast<int32_t>(next() % static_cast<uint32_t>(high - low + 1));
}

void printHex(const std::string& text) {
    for (unsigned char c : text)
        std::printf("%02X", c);
    std::printf(" ");
}

void printCase(void (*talent)(), float clock, const win::SYSTEMTIME& now) {
    classifyTarget();
    computeBaseDamage();
    if (talent != nullptr) talent();
    composeAttackTexts();
    composeCritLine();
    std::printf("%d %d ", static_cast<int>(gameValues.targetClass), static_cast<int>(gameValues.hitDamage));
    printHex(attackLine(gameValues));
    printHex(gameValues.critLine);
    printHex(clockLineText(clock));
    printHex(dayLineText(now));
    std::printf("\n");
}

} // namespace

int main() {
    void (*const talents[])() = {applyMaxHealthBonus, applyLowHealthBonus, nullptr};
    for (int i = 0; i < 3000; ++i) {
        GameValues& v = gameValues;
        v = GameValues{};
        // Mostly class-1 targets around the bracket edges, with some of everything else.
        v.targetArmour = between(-50, 300);
        v.targetStatAt20 = between(0, 150);
        v.targetStatAt10 = between(0, 300);
        v.targetStatAt28 = between(300, 360);
        v.ownMaxHealth = between(500, 3000);
        v.targetMaxHealth = static_cast<int32_t>(v.ownMaxHealth * (0.9 + (next() % 1300) / 1000.0));
        v.targetHealth = between(0, v.targetMaxHealth);
        v.attackDamage = between(0, 2000);
        v.armourPenFlat = between(0, 60);
        v.armourPenPercent = between(0, 100);
        v.lifeStealPercent = between(0, 60);
        v.critChancePercent = between(0, 100);
        uint32_t markerBits = next();
        if (i % 4 == 0) {
            v.markerValue = 0.833f;
        } else {
            float marker;
            std::memcpy(&marker, &markerBits, sizeof marker);
            v.markerValue = marker;
        }
        float clock;
        const uint32_t clockBits = next();
        std::memcpy(&clock, &clockBits, sizeof clock);
        if (i % 2 == 0) clock = static_cast<float>(between(-100, 4000)) + (next() % 10) / 10.0f;
        win::SYSTEMTIME now{};
        now.wHour = static_cast<win::WORD>(between(0, 23));
        now.wMinute = static_cast<win::WORD>(between(0, 59));
        now.wSecond = static_cast<win::WORD>(between(0, 59));
        printCase(talents[i % 3], clock, now);
    }
    return 0;
}
