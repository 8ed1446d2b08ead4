// The match clock line and the time-of-day line.
#include "figures/clock_lines.h"

#include <iconv.h>

#include "figures/game_values.h"
#include "tests/test_support.h"

namespace {

// Expected texts are written in UTF-8 here and converted at run time, independently of the compiler's
// own conversion of the program's literals.
std::string cp936(const std::string& utf8) {
    iconv_t converter = iconv_open("CP936", "UTF-8");
    // Twice the input is always room enough: a character takes at least one byte in UTF-8 and at
    // most two in CP936, so iconv cannot stop for lack of space.
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* outPtr = out.data();
    const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    EXPECT_NE(result, static_cast<size_t>(-1));
    // iconv lowers outLeft by what it writes, so the difference is the converted length. For 时,
    // three bytes in, out starts at 6, outLeft ends at 4 and 2 bytes stay.
    out.resize(out.size() - outLeft);
    return out;
}

// The cast is needed where u8 literals are made of char8_t, which std::string does not accept.
#define U8(text) std::string(reinterpret_cast<const char*>(u8##text))

class ClockLinesTest : public ProgramTest {};

TEST_F(ClockLinesTest, ClockLineWithPhaseWord) {
    struct Case {
        float seconds;
        // Fractions are cut off, so 119.9 counts as 119 and stays short of the first phase word at
        // 120. Minutes are the whole total, not the rest after the hours: 3725 gives 3725 / 60 =
        // 62 and 5 seconds over. Negative times round towards zero and the seconds keep their
        // sign: -150 gives -2 and -30. NaN counts as 0, and 1e10 is held at 2147483647, the
        // largest 32-bit int, which gives 35791394 minutes and 7 seconds.
        std::string expected;
    } cases[] = {
        {754, U8("游戏时间：0 时 12 分 34 秒 前期")},
        {119.9f, U8("游戏时间：0 时 1 分 59 秒 ")},
        {120, U8("游戏时间：0 时 2 分 0 秒 前期")},
        {900, U8("游戏时间：0 时 15 分 0 秒 前期")},
        {960, U8("游戏时间：0 时 16 分 0 秒 中期")},
        {1800, U8("游戏时间：0 时 30 分 0 秒 中期")},
        {1860, U8("游戏时间：0 时 31 分 0 秒 后期")},
        {3725, U8("游戏时间：1 时 62 分 5 秒 后期")},
        {-30, U8("游戏时间：0 时 0 分 -30 秒 ")},
        {-150, U8("游戏时间：0 时 -2 分 -30 秒 ")},
        {0, U8("游戏时间：0 时 0 分 0 秒 ")},
        {std::numeric_limits<float>::quiet_NaN(), U8("游戏时间：0 时 0 分 0 秒 ")},
        {1e10f, U8("游戏时间：596523 时 35791394 分 7 秒 后期")},
    };
    for (const Case& c : cases) {
        // Each row starts afresh, so a line left by the row before cannot pass for this one's.
        resetProgramState();
        installGame(GameScenario{.clockSeconds = c.seconds});
        gameAttachment.gameProcessId = gamePid;
        gameAttachment.clockAddress = gameBase + 0x16A4698;
        composeClockLine();
        EXPECT_EQ(gameValues.clockLine, cp936(c.expected)) << c.seconds;
    }
}

TEST_F(ClockLinesTest, UnreadableClockShowsZero) {
    composeClockLine();
    EXPECT_EQ(gameValues.clockLine, cp936(U8("游戏时间：0 时 0 分 0 秒 ")));
    // The whole call list is compared: after the open for process id 0, no read may follow.
    EXPECT_EQ(os().calls, std::vector<std::string>{"OpenProcess(0x10, 0, 0x0)"});
}

TEST_F(ClockLinesTest, DayLineForEveryHour) {
    // Indexed by hour. Hours 13 to 19 are written as 1 to 7, 20 to 23 as they are.
    const char8_t* expected[24] = {
        u8"现在是 凌晨 0 点 5 分 9 秒 推荐：不要熬太久的夜哦！",
        u8"现在是 凌晨 1 点 5 分 9 秒 推荐：不要熬太久的夜哦！",
        u8"现在是 凌晨 2 点 5 分 9 秒 推荐：不要熬太久的夜哦！",
        u8"现在是 凌晨 3 点 5 分 9 秒 推荐：不要熬太久的夜哦！",
        u8"现在是 凌晨 4 点 5 分 9 秒 推荐：不要熬太久的夜哦！",
        u8"现在是 凌晨 5 点 5 分 9 秒 推荐：不要熬太久的夜哦！",
        u8"现在是 上午 6 点 5 分 9 秒 推荐：记得吃早饭哦！",
        u8"现在是 上午 7 点 5 分 9 秒 推荐：记得吃早饭哦！",
        u8"现在是 上午 8 点 5 分 9 秒 推荐：记得吃早饭哦！",
        u8"现在是 上午 9 点 5 分 9 秒 推荐：",
        u8"现在是 上午 10 点 5 分 9 秒 推荐：",
        u8"现在是 上午 11 点 5 分 9 秒 推荐：",
        u8"现在是 中午 12 点 5 分 9 秒 推荐：要吃午饭了呢！",
        u8"现在是 下午 1 点 5 分 9 秒 推荐：可以喝个下午茶什么的！",
        u8"现在是 下午 2 点 5 分 9 秒 推荐：可以喝个下午茶什么的！",
        u8"现在是 下午 3 点 5 分 9 秒 推荐：可以喝个下午茶什么的！",
        u8"现在是 下午 4 点 5 分 9 秒 推荐：可以喝个下午茶什么的！",
        u8"现在是 傍晚 5 点 5 分 9 秒 推荐：可以适当的出去走走！",
        u8"现在是 傍晚 6 点 5 分 9 秒 推荐：可以适当的出去走走！",
        u8"现在是  7 点 5 分 9 秒 推荐：要吃晚饭了哦！",
        u8"现在是 晚上 20 点 5 分 9 秒 推荐：向敌方发起进攻！",
        u8"现在是 晚上 21 点 5 分 9 秒 推荐：向敌方发起进攻！",
        u8"现在是 晚上 22 点 5 分 9 秒 推荐：向敌方发起进攻！",
        u8"现在是 晚上 23 点 5 分 9 秒 推荐：向敌方发起进攻！",
    };
    for (int hour = 0; hour < 24; ++hour) {
        // Only the hour changes; the 5 minutes and 9 seconds expected come from the fixture's
        // clock.
        os().localTime.wHour = static_cast<win::WORD>(hour);
        composeDayLine();
        EXPECT_EQ(gameValues.dayLine, cp936(reinterpret_cast<const char*>(expected[hour]))) << hour;
    }
}

TEST_F(ClockLinesTest, DayLineTakesMinuteAndSecondFromOneReading) {
    os().localTime.wHour = 0, os().localTime.wMinute = 59, os().localTime.wSecond = 0;
    composeDayLine();
    EXPECT_EQ(gameValues.dayLine, cp936(U8("现在是 凌晨 0 点 59 分 0 秒 推荐：不要熬太久的夜哦！")));
    // With a second reading, a minute could turn between the two and the line would mix two times.
    EXPECT_EQ(os().countCalls("GetLocalTime"), 1u);
}

} // namespace
