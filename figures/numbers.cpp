// Conversions of figures: int32 truncation and the two text formats.
#include "figures/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

int32_t toInt32(double value) {
    // NaN fails both range tests below and would reach the cast, where the result is undefined.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    // The bound is one below the int32 minimum because -2147483648.5 still truncates to a valid
    // value.
    if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::string formatInt(int32_t value) {
    char buffer[16];
    // to_chars writes no terminating zero, so the returned end pointer marks the length.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string formatDouble(double value) {
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13).ptr;
    return std::string(buffer, end);
}
