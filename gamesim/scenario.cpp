// Parsing of the scenario text: line by line, whatever cannot be read is skipped.
#include "gamesim/scenario.h"

#include <charconv>
#include <system_error>
#include <utility>

namespace gamesim {
namespace {

// Turns scenario text into changes on a Scenario that the caller passes in. applyScenarioText cuts
// the text into trimmed lines and hands each to applyLine, which stores a value through a member
// pointer or records an exit code or clock restart in TextRequests. Fields whose keys do not
// appear keep the value they came with, so a text may change one value alone. No state is kept
// between calls.
struct FloatKey {
    std::string_view name;
    float Scenario::*field;
};

constexpr FloatKey floatKeys[] = {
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

std::string_view trimmed(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\v\f";
    const auto first = s.find_first_not_of(blanks);
    // An all-blank line has no first character to keep; going on would call substr with npos,
    // which throws.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The whole of `s` must be the number: "12abc" or "" is not a value.
template <typename T> std::optional<T> wholeNumber(std::string_view s) {
    T value{};
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A number out of T's range sets error, so it is refused rather than clamped.
    if (s.empty() || error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// False when the line is neither blank, a comment nor a key with a valid value.
bool applyLine(std::string_view line, Scenario& scenario, TextRequests& requests) {
    if (line.empty() || line.front() == '#') return true;
    // Reading goes on after this line, so later values still apply and a later exit=3 replaces the
    // 0.
    if (line == "exit") {
        requests.exitCode = 0;
        return true;
    }
    // Splits at the first equals sign: "marker=1=2" gives the value "1=2", which wholeNumber then
    // refuses.
    const auto equalsSign = line.find('=');
    if (equalsSign == std::string_view::npos) return false;
    const std::string_view key = trimmed(line.substr(0, equalsSign));
    const std::string_view value = trimmed(line.substr(equalsSign + 1));

    if (key == "exit") {
        const auto code = wholeNumber<int32_t>(value);
        if (code) requests.exitCode = *code;
        return code.has_value();
    }
    for (const auto& [name, field] :
         {std::pair{"target", &Scenario::targetPresent}, std::pair{"clockStill", &Scenario::clockStill}}) {
        if (key != name) continue;
        if (value != "1" && value != "0") return false;
        scenario.*field = value == "1";
        return true;
    }
    for (const FloatKey& k : floatKeys) {
        if (k.name != key) continue;
        const auto number = wholeNumber<float>(value);
        if (!number) return false;
        scenario.*k.field = *number;
        // Set even when the number equals the old one, so repeating clock=0 still restarts the
        // clock.
        if (k.field == &Scenario::clockSeconds) requests.clockGiven = true;
        return true;
    }
    return false;
}

} // namespace

TextRequests applyScenarioText(std::string_view text, Scenario& scenario) {
    // Files saved by Windows editors may start with a UTF-8 byte order mark.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());

    TextRequests requests;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, newline));
        if (!applyLine(line, scenario, requests)) requests.skippedLines.push_back(line);
        // A last line without a newline takes all that is left; npos + 1 would wrap to 0 and the
        // loop would never end.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return requests;
}

} // namespace gamesim
