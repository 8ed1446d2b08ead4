// Number conventions shared by every figure: how a double becomes a stored int32, the 1e-7 tolerant
// comparisons, and the "%d" / "%.13g" texts. One place for each, so both builds agree bit for bit.
#pragma once

#include <cstdint>
#include <string>

// Truncation toward zero into int32. The game's memory can hold any bit pattern, so the cases a plain cast
// leaves undefined get fixed results: NaN gives 0, values beyond the int32 range give its nearest end.
int32_t toInt32(double value);

// Comparisons with a tolerance of 1e-7.
inline constexpr double comparisonTolerance = 1e-7;
inline bool below(double a, double b) {
    return a - b < -comparisonTolerance;
}
inline bool reaches(double a, double b) {
    return !below(a, b);
}
inline bool atMost(double a, double b) {
    return a - b <= comparisonTolerance;
}
inline bool equals(double a, double b) {
    return (a - b <= comparisonTolerance) && (b - a <= comparisonTolerance);
}
inline bool differs(double a, double b) {
    return a - b > comparisonTolerance || b - a > comparisonTolerance;
}

std::string formatInt(int32_t value);   // as "%d"
std::string formatDouble(double value); // as "%.13g"
