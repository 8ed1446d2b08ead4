// int32 truncation, tolerant comparisons and number texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "figures/numbers.h"

namespace {

constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t int32Min = std::numeric_limits<int32_t>::min();

// Converting a NaN or an out-of-range double to an integer is undefined in C++, so these values
// have to be caught before the cast. The rows sit on both sides of each limit: 2147483647.9 still
// truncates to the maximum, while 2147483648.0 is the first whole value that has to be saturated.
TEST(ToInt32, TruncatesTowardZeroAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t expected;
    } cases[] = {
        {63.9, 63},
        {-2.7, -2},
        {0.9, 0},
        {-0.5, 0},
        {47.9, 47},
        {std::nan(""), 0},
        {-std::nan(""), 0},
        {inf, int32Max},
        {-inf, int32Min},
        {2147483647.0, int32Max},
        {2147483647.9, int32Max},
        {2147483648.0, int32Max},
        {1e300, int32Max},
        {-2147483648.0, int32Min},
        {-2147483648.9, int32Min},
        {-2147483649.0, int32Min},
        {-1e300, int32Min},
        {std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toInt32(c.value), c.expected) << c.value;
}

// The tolerance of 1e-7 absorbs rounding: 400.00000005 is over by 5e-8 and still counts as at most
// 400, 400.0000002 is over by 2e-7 and does not.
TEST(TolerantComparison, UsesOneTenMillionth) {
    EXPECT_TRUE(below(1.0, 1.0 + 2e-7));
    EXPECT_FALSE(below(1.0, 1.0 + 0.5e-7));
    EXPECT_TRUE(reaches(770.0, 1.1 * 700)); // 1.1 * 700 is 770.0000000000001
    EXPECT_TRUE(atMost(400.00000005, 400.0));
    EXPECT_FALSE(atMost(400.0000002, 400.0));
    EXPECT_TRUE(equals(0.833f, 0.8330000043));
    EXPECT_FALSE(differs(0.833f, 0.8330000043));
    EXPECT_TRUE(differs(0.8329f, 0.8330000043));
    EXPECT_TRUE(differs(std::numeric_limits<double>::infinity(), 0.8330000043));
    // NaN compares as neither equal nor differing: every comparison with it is false.
    EXPECT_FALSE(differs(std::nan(""), 0.8330000043));
    EXPECT_FALSE(equals(std::nan(""), 0.8330000043));
}

// The doubles come out as with %.13g: 1234567890123 has exactly 13 digits and stays plain,
// 123456789012345 has 15 and switches to an exponent.
TEST(NumberText, MatchesPrintfFormats) {
    EXPECT_EQ(formatInt(0), "0");
    EXPECT_EQ(formatInt(-42), "-42");
    // The magnitude of the minimum does not fit in an int32_t, so it cannot be formatted by
    // negating it first.
    EXPECT_EQ(formatInt(int32Min), "-2147483648");
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {10.5, "10.5"},
        {8.61, "8.61"},
        {0.0, "0"},
        {-0.0, "-0"},
        {1e16, "1e+16"},
        {123456789012345.0, "1.234567890123e+14"},
        {1234567890123.0, "1234567890123"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-21474836.48, "-21474836.48"},
        {1.0 / 3.0, "0.3333333333333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDouble(c.value), c.expected) << c.value;
}

} // namespace
