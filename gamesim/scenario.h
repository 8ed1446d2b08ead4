// The values the simulated game lays out in its memory, and the `key=value` text that scenario files and
// the control file give them in. Portable, so the parsing is tested natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gamesim {

// Every statistic as the game stores it: the float goes into memory unchanged, with no scaling.
struct Scenario {
    float attackDamage = 100, critChance = 25, lifeSteal = 10, armourPenFlat = 0, armourPenPercent = 0;
    float ownMaxHealth = 1000;
    float targetArmour = 50, targetStat10 = 60, targetStat20 = 30, targetStat28 = 0;
    float targetHealth = 800, targetMaxHealth = 1500;
    float marker = 0.5f;
    bool targetPresent = true;
    float clockSeconds = 0;  // where the clock starts; the game advances it from there
    bool clockStill = false; // the clock holds its value, so a test can compare clock texts at any pace
};

// What a text asks for beyond new values.
struct TextRequests {
    bool clockGiven = false;                    // the clock restarts from the scenario's clockSeconds
    std::optional<int32_t> exitCode;            // `exit` (code 0) or `exit=CODE`
    std::vector<std::string_view> skippedLines; // trimmed, pointing into the text; worth a warning
};

// Applies the `key=value` lines of `text` onto `scenario`, later lines winning. Values are decimal floats
// (nan and inf included, so odd memory can be staged), `target` and `clockStill` are 1 or 0. Blank lines
// and `#` comments are allowed; any other line that cannot be read (no `=`, unknown key, a value that does
// not parse whole) changes nothing and is listed in skippedLines.
TextRequests applyScenarioText(std::string_view text, Scenario& scenario);

} // namespace gamesim
