// Whole refreshes against a game whose memory, clock, local time and presence come from the input bytes.
// Beyond the sanitizers, every refresh must leave no handle open, end the program exactly when a snapshot
// that worked lacks the game (a refused end included), otherwise draw four lines: the texts, class and damage
// that the rules and formulas give for the values a plain walk over the same memory finds, worked out here
// without the program's own figure and text functions.
//
// Input, little-endian; missing bytes read as zero:
//   byte 0      bits 0-1 talent (0 max-health bonus, 1 low-health bonus, 2 and 3 none)
//               bit 2 game process gone, bit 3 termination refused, bit 4 game module not listed,
//               bit 5 snapshots fail, bits 6-7 refreshes after the first
//   bytes 1-4   module base, XOR 0x00400000
//   bytes 5-20  local time, eight WORDs in SYSTEMTIME order, any values
//   then        one word per memory cell below, XOR the cell's well-formed contents
//   then        edits of 9 bytes: address, value, the refresh before which the value is written
// The XOR makes an all-zero input an intact game, so mutations start from chains that lead somewhere; any
// 32-bit pattern, for pointers and floats alike, stays reachable.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/refresh_cycle.h"
#include "figures/game_values.h"
#include "gameaccess/game_client.h"
#include "overlay/overlay_device.h"
#include "overlay/text_panel.h"
#include "tests/fake/os.h"

#define REQUIRE(condition)                                                                                   \
    do {                                                                                                     \
        if (!(condition)) fail(#condition, __LINE__);                                                        \
    } while (0)

namespace {

[[noreturn]] void fail(const char* condition, int line) {
    std::fprintf(stderr, "refresh_fuzzer: invariant broken at line %d: %s\n", line, condition);
    std::abort();
}

constexpr win::DWORD gamePid = 1234;
constexpr uint32_t defaultBase = 0x00400000;
constexpr uint32_t playerRootOffset = 0x22F3564, clockOffset = 0x16A4698, markerRootOffset = 0x2F689B0;

// The objects the chains pass through, apart from the three roots in the module.
enum Node : uint32_t {
    player = 0x10000000,
    statsLink1 = 0x10001000,
    statsLink2 = 0x10002000,
    stats = 0x10003000,
    healthLink = 0x10004000,
    health = 0x10005000,
    target = 0x10006000,
    targetStats = 0x10007000,
    targetHealth = 0x10008000,
    marker1 = 0x10009000,
    marker2 = 0x1000A000,
    marker3 = 0x1000B000,
    marker4 = 0x1000C000,
    marker5 = 0x1000D000,
};

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float floatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// A figure stored as int32: truncated toward zero. NaN and values beyond the range, which the game's memory
// can hold, become 0 and the nearer end.
int32_t truncated(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

std::string g13(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.13g", x);
    return text;
}

struct Cell {
    bool inModule; // address is base + at, else at itself
    uint32_t at;
    uint32_t wellFormed;
};

// A class-1 target with twice the player's health at 35 %, so both talents apply to the all-zero input.
const Cell cells[] = {
    {true, playerRootOffset, player},
    {false, player + 0x2C, statsLink1},
    {false, statsLink1 + 0x4, statsLink2},
    {false, statsLink2 + 0x10, stats},
    {false, player + 0x24, healthLink},
    {false, healthLink + 0x0, health},
    {false, player + 0x78, target},
    {false, target + 0x14, targetStats},
    {false, target + 0x8, targetHealth},
    {true, markerRootOffset, marker1},
    {false, marker1 + 0x14, marker2},
    {false, marker2 + 0x70, marker3},
    {false, marker3 + 0x494, marker4},
    {false, marker4 + 0x94, marker5},
    {false, stats + 0x10, bitsOf(100)},     // attack damage
    {false, stats + 0x30, bitsOf(25)},      // critical chance
    {false, stats + 0x40, bitsOf(10)},      // life steal
    {false, stats + 0x58, bitsOf(0)},       // flat penetration
    {false, stats + 0x5C, bitsOf(0)},       // percent penetration
    {false, health + 0x9C, bitsOf(1000)},   // own maximum health
    {false, targetStats + 0x8, bitsOf(50)}, // armour
    {false, targetStats + 0x10, bitsOf(60)},
    {false, targetStats + 0x20, bitsOf(30)},
    {false, targetStats + 0x28, bitsOf(0)},
    {false, targetHealth + 0x8C, bitsOf(700)},
    {false, targetHealth + 0x90, bitsOf(2000)},
    {false, marker5 + 0x18, bitsOf(0.5f)},
    {true, clockOffset, bitsOf(754)},
};

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t take(size_t bytes) {
        uint32_t value = 0;
        for (size_t i = 0; i < bytes; ++i, ++position_)
            if (position_ < size_) value |= uint32_t{data_[position_]} << (8 * i);
        return value;
    }
    size_t left() const { return position_ < size_ ? size_ - position_ : 0; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// The game's memory as whole aligned words, kept beside the fake's copy. As in a real address space, words
// side by side are one stretch of memory: an unaligned read takes its bytes from two neighbouring words and
// fails unless both are there.
class GameMemory {
  public:
    GameMemory(bool gameRunning, std::pmr::memory_resource* arena) : running_(gameRunning), words_(arena) {}
    void write(uint32_t address, uint32_t value) {
        address &= ~3u;
        if (!running_) return; // writing would bring the process into the fake's world
        words_[address] = value;
        fake::os().writeInt32(gamePid, address, static_cast<int32_t>(value));
    }
    uint32_t read(uint32_t address) const {
        const uint32_t first = address & ~3u, shift = 8 * (address % 4);
        uint32_t low = 0, high = 0;
        if (!word(first, &low)) return 0;
        if (shift == 0) return low;
        if (!word(first + 4, &high)) return 0; // also where the address space ends
        return (low >> shift) | (high << (32 - shift));
    }
    // Every link but the last is a pointer; sums wrap as the game's 32-bit pointers do.
    float walk(uint32_t root, std::initializer_list<uint32_t> offsets) const {
        uint32_t pointer = read(root);
        const uint32_t* last = offsets.end() - 1;
        for (const uint32_t* offset = offsets.begin(); offset != last; ++offset)
            pointer = read(pointer + *offset);
        return floatOf(read(pointer + *last));
    }

  private:
    bool word(uint32_t address, uint32_t* value) const {
        if (!running_ || address < 0x10000) return false;
        auto found = words_.find(address);
        if (found == words_.end()) return false;
        *value = found->second;
        return true;
    }

    bool running_;
    std::pmr::unordered_map<uint32_t, uint32_t> words_;
};

struct Edit {
    uint32_t address, value;
    unsigned beforeRefresh;
};

struct Statistics {
    int32_t lifeSteal, armour, statAt20, statAt10;
    float marker;
    int32_t health, maxHealth, statAt28, attack, penFlat, penPercent, ownMaxHealth, critChance;
};

Statistics expectedStatistics(const GameMemory& memory, uint32_t base, bool markerBaseFound) {
    const uint32_t root = base + playerRootOffset;
    auto stat = [&](std::initializer_list<uint32_t> offsets) {
        return truncated(memory.walk(root, offsets));
    };
    const uint32_t markerRoot = (markerBaseFound ? base : 0) + markerRootOffset;
    return Statistics{
        stat({0x2C, 0x4, 0x10, 0x40}),
        stat({0x78, 0x14, 0x8}),
        stat({0x78, 0x14, 0x20}),
        stat({0x78, 0x14, 0x10}),
        memory.walk(markerRoot, {0x14, 0x70, 0x494, 0x94, 0x18}),
        stat({0x78, 0x8, 0x8C}),
        stat({0x78, 0x8, 0x90}),
        stat({0x78, 0x14, 0x28}),
        stat({0x2C, 0x4, 0x10, 0x10}),
        stat({0x2C, 0x4, 0x10, 0x58}),
        stat({0x2C, 0x4, 0x10, 0x5C}),
        stat({0x24, 0x0, 0x9C}),
        stat({0x2C, 0x4, 0x10, 0x30}),
    };
}

void requireStatisticsRead(const GameValues& v, const Statistics& s) {
    REQUIRE(v.lifeStealPercent == s.lifeSteal);
    REQUIRE(v.targetArmour == s.armour);
    REQUIRE(v.targetStatAt20 == s.statAt20);
    REQUIRE(v.targetStatAt10 == s.statAt10);
    REQUIRE(bitsOf(v.markerValue) == bitsOf(s.marker));
    REQUIRE(v.targetHealth == s.health);
    REQUIRE(v.targetMaxHealth == s.maxHealth);
    REQUIRE(v.targetStatAt28 == s.statAt28);
    REQUIRE(v.attackDamage == s.attack);
    REQUIRE(v.armourPenFlat == s.penFlat);
    REQUIRE(v.armourPenPercent == s.penPercent);
    REQUIRE(v.ownMaxHealth == s.ownMaxHealth);
    REQUIRE(v.critChancePercent == s.critChance);
}

enum class Talent { MaxHealthBonus, LowHealthBonus, None };

// What a frame must show, worked out from the rules and formulas alone: nothing below calls the program's
// classifier, damage, talent, number or text functions. Texts are compared as the compiler wrote both.

// The seven target classes as ranges, inclusive; the first rule that holds gives the class.
struct Range {
    int32_t low, high;
    bool holds(int32_t x) const { return low <= x && x <= high; }
};
constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
struct Rule {
    Range arm, s20, s10, maxhp, s28;
    bool markerMustDiffer, not325;
};
const Rule classRules[7] = {
    {{25, hi}, {25, hi}, {45, hi}, {lo, 5000}, {lo, hi}, true, false},
    {{lo, 24}, {lo, 24}, {11, hi}, {lo, 3674}, {lo, hi}, false, false},
    {{21, 200}, {30, 120}, {100, 180}, {4900, 13000}, {lo, hi}, true, true},
    {{60, 60}, {60, 60}, {35, 35}, {1200, hi}, {lo, hi}, false, false},
    {{50, hi}, {40, hi}, {100, hi}, {10000, hi}, {325, 350}, false, false},
    {{120, hi}, {70, hi}, {285, hi}, {12000, hi}, {lo, hi}, false, false},
    {{40, 200}, {40, 200}, {150, hi}, {2700, 5500}, {lo, hi}, false, false},
};

int32_t expectedClass(const Statistics& s, int32_t before) {
    const bool markerDiffers = std::fabs(double{s.marker} - 0.8330000043) > 1e-7; // never for NaN
    for (int32_t i = 0; i < 7; ++i) {
        const Rule& r = classRules[i];
        if (r.arm.holds(s.armour) && r.s20.holds(s.statAt20) && r.s10.holds(s.statAt10) &&
            r.maxhp.holds(s.maxHealth) && r.s28.holds(s.statAt28) && (markerDiffers || !r.markerMustDiffer) &&
            (s.statAt28 != 325 || !r.not325))
            return i + 1;
    }
    return before;
}

int32_t expectedDamage(Talent talent, const Statistics& s, int32_t targetClass) {
    const double kept = static_cast<float>(1.0 - s.penPercent / 100.0);
    const double denominator = (static_cast<double>(s.armour) - s.penFlat) * kept + 100.0;
    const int32_t base = denominator == 0.0 ? 0 : truncated(s.attack * 100.0 / denominator);
    const double d = base;
    if (targetClass != 1) return base;
    if (talent == Talent::MaxHealthBonus && s.maxHealth > s.ownMaxHealth) {
        const double multiples[10] = {1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0};
        const float factors[11] = {0.05f, 0.06f, 0.07f, 0.08f, 0.09f, 0.10f,
                                   0.11f, 0.12f, 0.13f, 0.14f, 0.15f};
        size_t bracket = 0;
        while (bracket < 10 && s.maxHealth - multiples[bracket] * s.ownMaxHealth >= -1e-7)
            ++bracket;
        return truncated(d + d * factors[bracket]);
    }
    if (talent == Talent::LowHealthBonus && s.health - 0.4 * s.maxHealth <= 1e-7)
        return truncated(d + d * 0.4);
    return base;
}

std::string expectedClockLine(float clock) {
    const int32_t t = truncated(clock), m = truncated(t / 60.0), h = truncated(t / 3600.0);
    const int32_t seconds = truncated(t - m * 60.0);
    const char* phase = m <= 1 ? "" : m <= 15 ? "前期" : m <= 30 ? "中期" : "后期";
    return "游戏时间：" + std::to_string(h) + " 时 " + std::to_string(m) + " 分 " + std::to_string(seconds) +
           " 秒 " + phase;
}

// Windows gives the hours 0 to 23 only; for any other the line is only required to be drawn.
std::optional<std::string> expectedDayLine(const win::SYSTEMTIME& now) {
    struct Hours {
        int first, last;
        const char* period;
        const char* advice;
        int shift;
    } const day[] = {
        {0, 5, "凌晨", "不要熬太久的夜哦！", 0},
        {6, 8, "上午", "记得吃早饭哦！", 0},
        {9, 11, "上午", "", 0},
        {12, 12, "中午", "要吃午饭了呢！", 0},
        {13, 16, "下午", "可以喝个下午茶什么的！", -12},
        {17, 18, "傍晚", "可以适当的出去走走！", -12},
        {19, 19, "", "要吃晚饭了哦！", -12},
        {20, 23, "晚上", "向敌方发起进攻！", 0},
    };
    for (const Hours& h : day) {
        if (now.wHour < h.first || now.wHour > h.last) continue;
        return std::string("现在是 ") + h.period + " " + std::to_string(now.wHour + h.shift) + " 点 " +
               std::to_string(now.wMinute) + " 分 " + std::to_string(now.wSecond) + " 秒 推荐：" + h.advice;
    }
    return std::nullopt;
}

struct ExpectedFrame {
    std::optional<std::string> dayLine;
    std::string clockLine, attackLine, critLine;
    int32_t targetClass, hitDamage;
};

ExpectedFrame expectedFrame(Talent talent, const Statistics& s, int32_t classBefore, float clock,
                            const win::SYSTEMTIME& now) {
    const int32_t targetClass = expectedClass(s, classBefore);
    const int32_t damage = expectedDamage(talent, s, targetClass);
    const double heal = static_cast<double>(damage) * s.lifeSteal / 100.0 + 0.0; // a negative zero shows as 0
    return ExpectedFrame{
        expectedDayLine(now),
        expectedClockLine(clock),
        "攻击一次可造成 " + std::to_string(damage) + " 点 可以回血 " + g13(heal) + " 点",
        "有 " + std::to_string(s.critChance) + "% 概率 暴击伤害：" + std::to_string(truncated(damage * 2.0)) +
            " 点",
        targetClass,
        damage,
    };
}

bool openHandlesAreOnlyOwnProcess() {
    const fake::Os& os = fake::os();
    for (win::HANDLE handle : os.openHandles) {
        auto process = os.processHandles.find(handle);
        if (process == os.processHandles.end() || process->second.id != os.ownProcessId) return false;
    }
    return os.openHandles.size() <= 1;
}

} // namespace

// Undefined-behaviour reports then carry their stack, as the address sanitizer's do.
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}

// Nothing checked here needs the text of the calls, only how many memory reads there were.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fake::setCallLog(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint32_t flags = in.take(1);
    const Talent talent = (flags & 3) == 0   ? Talent::MaxHealthBonus
                          : (flags & 3) == 1 ? Talent::LowHealthBonus
                                             : Talent::None;
    const bool gameRunning = !(flags & 0x04), terminationRefused = flags & 0x08,
               moduleListed = !(flags & 0x10), snapshotsFail = flags & 0x20;
    const unsigned refreshes = 1 + (flags >> 6);
    // Module bases are far coarser than this in practice; 4 keeps every word the layout writes whole.
    const uint32_t base = (in.take(4) ^ defaultBase) & ~3u;
    win::WORD time[8];
    for (win::WORD& field : time)
        field = static_cast<win::WORD>(in.take(2));
    const win::SYSTEMTIME now{time[0], time[1], time[2], time[3], time[4], time[5], time[6], time[7]};

    fake::reset();
    fake::Os& os = fake::os();
    os.localTime = now;
    os.terminationRefused = terminationRefused;
    os.snapshotsFail = snapshotsFail;
    if (gameRunning) {
        fake::Process& game = os.addProcess(gamePid, GAME_PROCESS_NAME);
        game.modules.push_back({"ntdll.dll", 0x7C900000});
        if (moduleListed) game.modules.push_back({GAME_MODULE_NAME, base});
    }
    // The harness's own bookkeeping stays off the heap; what the sanitizers watch is the program's.
    std::byte scratch[16384];
    std::pmr::monotonic_buffer_resource arena(scratch, sizeof scratch);
    GameMemory memory(gameRunning, &arena);
    for (const Cell& cell : cells)
        memory.write(cell.inModule ? base + cell.at : cell.at, in.take(4) ^ cell.wellFormed);
    std::pmr::vector<Edit> edits(&arena);
    while (in.left() >= 9) {
        const uint32_t address = in.take(4), value = in.take(4);
        edits.push_back({address, value, in.take(1) % refreshes});
    }

    gameValues = GameValues{};
    gameAttachment = GameAttachment{gamePid, nullptr, base, base + playerRootOffset, base + clockOffset};
    overlayFont = reinterpret_cast<win::ID3DXFont*>(uintptr_t{0xF0});
    // The refreshes draw into one open scene, as the render thread's frame gives them.
    drawingFrame = true;
    overlayDevice = reinterpret_cast<win::IDirect3DDevice9*>(uintptr_t{0xDE7});
    win::IDirect3DDevice9_BeginScene(overlayDevice);
    void (*const refresh)() = talent == Talent::MaxHealthBonus   ? refreshMaxHealthBonus
                              : talent == Talent::LowHealthBonus ? refreshLowHealthBonus
                                                                 : refreshNoTalent;
    // A snapshot that fails tells nothing of the game, and the frame goes on.
    const bool gameCheckFails = !gameRunning && !snapshotsFail;
    // A listed module at base 0 also ends the search, which gives the same root as no module at all.
    const bool markerBaseFound = gameRunning && moduleListed && !snapshotsFail;

    std::vector<std::u16string> previousLines;
    for (unsigned frame = 0; frame < refreshes; ++frame) {
        bool memoryChanged = false;
        for (const Edit& edit : edits) {
            if (edit.beforeRefresh != frame) continue;
            memory.write(edit.address, edit.value);
            memoryChanged = true;
        }
        const size_t readsBefore = os.memoryReads, drawsBefore = os.textDraws.size();
        const int32_t classBefore = gameValues.targetClass;
        bool ended = false;
        try {
            refresh();
        } catch (const fake::ProcessTerminated& termination) {
            REQUIRE(termination.exitCode == 0);
            ended = true;
        }
        // A refused termination still ends the process, by ExitProcess.
        REQUIRE(ended == gameCheckFails);
        if (ended) {
            // The own handle is still open only because TerminateProcess did not return.
            REQUIRE(openHandlesAreOnlyOwnProcess());
            REQUIRE(os.textDraws.size() == drawsBefore);
            REQUIRE(os.memoryReads == readsBefore);
            break;
        }
        REQUIRE(os.openHandles.empty());
        REQUIRE(os.handleFaults.empty());
        REQUIRE(os.textDraws.size() == drawsBefore + 4);

        const GameValues produced = gameValues;
        const Statistics read = expectedStatistics(memory, base, markerBaseFound);
        requireStatisticsRead(produced, read);
        const float clock = floatOf(memory.read(base + clockOffset));
        const ExpectedFrame expected = expectedFrame(talent, read, classBefore, clock, now);
        REQUIRE(produced.targetClass == expected.targetClass);
        REQUIRE(produced.hitDamage == expected.hitDamage);
        const std::string* lines[4] = {expected.dayLine ? &*expected.dayLine : nullptr, &expected.clockLine,
                                       &expected.attackLine, &expected.critLine};
        std::vector<std::u16string> drawn;
        for (int line = 0; line < 4; ++line) {
            const fake::TextDraw& draw = os.textDraws[drawsBefore + line];
            // The font gets each line decoded from code page 936.
            if (lines[line] != nullptr) REQUIRE(draw.text == fake::decode(936, *lines[line]));
            REQUIRE(draw.box.top == 50 * (line + 1));
            drawn.push_back(draw.text);
        }
        // Nothing a frame computes may carry into the next one but the class.
        if (!memoryChanged && !previousLines.empty()) REQUIRE(drawn == previousLines);
        previousLines = drawn;
        gameValues = produced;
    }
    // A run must leave as much on the heap as it found, or libFuzzer takes the difference for a possible
    // leak and runs the input again; the fake and the program's texts would otherwise carry over.
    fake::reset();
    gameValues = GameValues{};
    return 0;
}
