// What one refresh costs once the statistics are in hand: the figures, the five texts and the joined third
// line, per talent. The memory reads and draw calls are left out on purpose; they cost what the operating
// system makes them cost, not what this program does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "figures/attack_figures.h"
#include "figures/clock_lines.h"
#include "figures/game_values.h"
#include "overlay/text_panel.h"
#include "tests/fake/os.h"

namespace {

// The statistics as the refresh reads them, in the record's order.
struct Statistics {
    int32_t lifeSteal, armour, statAt20, statAt10;
    float marker;
    int32_t health, maxHealth, statAt28, attack, penFlat, penPercent, ownMaxHealth, critChance;
};

struct Scenario {
    Statistics read;
    float clockSeconds;
    win::SYSTEMTIME now; // year, month, weekday, day, hour, minute, second, millisecond
};

// Cycled so that every branch the figures take in play is taken: the talents' own targets (class 1 with and
// without the health conditions), other classes, an unmatched target that keeps the last class, no target,
// armour penetration, a negative denominator, and clock and day texts across their phases.
const Scenario scenarios[] = {
    {{10, 50, 30, 60, 0.5f, 700, 2000, 0, 100, 0, 0, 1000, 25}, 754.0f, {2026, 12, 0, 6, 12, 14, 5, 9}},
    {{12, 80, 45, 70, 0.25f, 3100, 3400, 0, 231, 10, 35, 1720, 60}, 1843.5f, {2026, 12, 0, 6, 21, 3, 59, 0}},
    {{0, 18, 20, 30, 0.833f, 410, 1200, 0, 88, 0, 0, 1340, 0}, 61.0f, {2026, 12, 1, 7, 7, 30, 0, 0}},
    {{20, 90, 60, 120, 0.5f, 6000, 8000, 100, 310, 20, 0, 2400, 100}, 2710.25f, {2026, 12, 1, 7, 15, 45, 12, 0}},
    {{8, 100, 80, 160, 0.833f, 9000, 12500, 330, 190, 0, 20, 2100, 35}, 3599.9f, {2026, 12, 2, 8, 17, 0, 1, 0}},
    {{15, 0, 0, 0, 0.0f, 0, 0, 0, 140, 0, 0, 1500, 40}, 5400.0f, {2026, 12, 2, 8, 19, 20, 33, 0}},
    {{5, 150, 150, 200, 0.833f, 1900, 4000, 0, 120, 40, 45, 1800, 15}, 920.0f, {2026, 12, 3, 9, 3, 2, 1, 0}},
    {{30, -150, 10, 5, 0.5f, 300, 900, 0, 75, 0, 0, 600, 5}, 0.5f, {2026, 12, 3, 9, 23, 59, 59, 0}},
};

void takeStatistics(const Statistics& read) {
    GameValues& v = gameValues;
    v.lifeStealPercent = read.lifeSteal;
    v.targetArmour = read.armour;
    v.targetStatAt20 = read.statAt20;
    v.targetStatAt10 = read.statAt10;
    v.markerValue = read.marker;
    v.targetHealth = read.health;
    v.targetMaxHealth = read.maxHealth;
    v.targetStatAt28 = read.statAt28;
    v.attackDamage = read.attack;
    v.armourPenFlat = read.penFlat;
    v.armourPenPercent = read.penPercent;
    v.ownMaxHealth = read.ownMaxHealth;
    v.critChancePercent = read.critChance;
}

// A platform call inside the loop would mean the figure an operating-system-free measure reports is wrong.
void requireNoPlatformCalls(const char* talent) {
    const std::vector<std::string>& calls = fake::os().calls;
    if (calls.empty()) return;
    std::fprintf(stderr, "%s: %zu platform calls in the measured loop, first %s\n", talent, calls.size(),
                 calls.front().c_str());
    std::abort();
}

// One iteration is one refresh, in the refresh's own order.
void refreshCompute(benchmark::State& state, const char* talent, void (*talentStep)()) {
    fake::reset();
    gameValues = GameValues{};
    size_t next = 0;
    for (auto _ : state) {
        const Scenario& s = scenarios[next];
        next = next + 1 == std::size(scenarios) ? 0 : next + 1;
        gameValues.clockLine = clockLineText(s.clockSeconds);
        gameValues.dayLine = dayLineText(s.now);
        takeStatistics(s.read);
        classifyTarget();
        computeBaseDamage();
        if (talentStep != nullptr) talentStep();
        composeAttackTexts();
        composeCritLine();
        std::string third = attackLine(gameValues);
        benchmark::DoNotOptimize(gameValues.clockLine);
        benchmark::DoNotOptimize(gameValues.dayLine);
        benchmark::DoNotOptimize(third);
        benchmark::DoNotOptimize(gameValues.critLine);
        benchmark::ClobberMemory();
    }
    requireNoPlatformCalls(talent);
    state.counters["refreshes"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

} // namespace

BENCHMARK_CAPTURE(refreshCompute, maxHealthBonus, "maxHealthBonus", &applyMaxHealthBonus)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(15)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(refreshCompute, lowHealthBonus, "lowHealthBonus", &applyLowHealthBonus)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(15)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(refreshCompute, noTalent, "noTalent", nullptr)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(15)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
