// Clock and time-of-day texts.
#include "figures/clock_lines.h"

#include "figures/game_values.h"
#include "figures/numbers.h"
#include "gameaccess/remote_memory_reader.h"

namespace {

// Bounds are inclusive on whole minutes, so 15 minutes 59 seconds still gets the word for 15.
// Minutes 0 and 1, and a negative clock, get no word.
const char* phaseWord(int32_t minutes) {
    if (minutes <= 1) return "";
    if (minutes <= 15) return "前期";
    if (minutes <= 30) return "中期";
    return "后期";
}

struct DayPeriod {
    const char* period;
    const char* advice;
    int32_t shownHour;
};

// The tests run in ascending order and each relies on the earlier ones having failed, so a new
// period must go in at its place by hour. GetLocalTime yields 0 to 23, which leaves 20 to 23 for
// the last return.
DayPeriod dayPeriod(int32_t hour) {
    if (hour <= 5) return {"凌晨", "不要熬太久的夜哦！", hour};
    if (hour <= 8) return {"上午", "记得吃早饭哦！", hour};
    if (hour <= 11) return {"上午", "", hour};
    if (hour == 12) return {"中午", "要吃午饭了呢！", hour};
    if (hour <= 16) return {"下午", "可以喝个下午茶什么的！", hour - 12};
    if (hour <= 18) return {"傍晚", "可以适当的出去走走！", hour - 12};
    if (hour == 19) return {"", "要吃晚饭了哦！", hour - 12};
    return {"晚上", "向敌方发起进攻！", hour};
}

} // namespace

std::string clockLineText(float clockSeconds) {
    // Whole seconds are fixed first so that the three figures come from one integer: 754.9 becomes
    // 754, giving 0 hours, 12 minutes and 754 - 720 = 34 seconds.
    const int32_t t = toInt32(clockSeconds);
    const int32_t minutes = toInt32(t / 60.0);
    const int32_t hours = toInt32(t / 3600.0);
    const int32_t seconds = toInt32(t - minutes * 60.0);
    return "游戏时间：" + formatInt(hours) + " 时 " + formatInt(minutes) + " 分 " + formatInt(seconds) +
           " 秒 " + phaseWord(minutes);
}

std::string dayLineText(const win::SYSTEMTIME& now) {
    const DayPeriod day = dayPeriod(now.wHour);
    return std::string("现在是 ") + day.period + " " + formatInt(day.shownHour) + " 点 " +
           formatInt(now.wMinute) + " 分 " + formatInt(now.wSecond) + " 秒 推荐：" + day.advice;
}

void composeClockLine() {
    // The clock sits at a fixed address held by the attachment, so one read is enough and no
    // pointer chain is walked.
    gameValues.clockLine =
        clockLineText(memoryReader.readFloat(gameAttachment.gameProcessId, gameAttachment.clockAddress));
}

void composeDayLine() {
    win::SYSTEMTIME now{};
    win::GetLocalTime(&now);
    gameValues.dayLine = dayLineText(now);
}
