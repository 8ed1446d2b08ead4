// Hexadecimal offset texts and the 4-byte typed reads.
#include "gameaccess/remote_memory_reader.h"

#include <cmath>
#include <string>

#include "tests/test_support.h"

namespace {

TEST(ParseHexOffset, ConvertsDigitsFromTheRight) {
    struct Case {
        std::string text;
        uint64_t expected;
    } cases[] = {
        {"22F3564", 36648292},
        {"16A4698", 0x16A4698},
        {"2F689B0", 0x2F689B0},
        {"2C", 44},
        {"2c", 44},
        {"10", 16},
        {"40", 64},
        {"8C", 140},
        {"5C", 92},
        {"494", 1172},
        {"9C", 156},
        {"0", 0},
        {"", 0},
        {"xyz", 0},
        {"0x2C", 44},
        {"-10", 16},
        {"2 F", 47},
        {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},
        {"ffffffffffffffff", 0xFFFFFFFFFFFFFFFFull},
        {"10000000000000000", 0},
        {"123456789ABCDEF01", 0x23456789ABCDEF01ull},
        {"zz1FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull}, // bytes in front of the sixteenth digit are ignored
        {"80000000", 0x80000000ull},
        {"\xB0\x41", 0xA}, // lead byte skipped, its trail byte 'A' counts
        {"\xD6\xD0"
         "1",
         1}, // a double-byte character with no digit byte in it
        {std::string("1\0"
                     "2",
                     3),
         0x12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseHexOffset(c.text), c.expected) << c.text;
}

class RemoteMemoryReaderTest : public ProgramTest {};

TEST_F(RemoteMemoryReaderTest, OneOpenOneReadOneClosePerValue) {
    os().addProcess(7, "game.exe");
    os().writeInt32(7, 0x20000, -123456);
    EXPECT_EQ(memoryReader.readInt32(7, 0x20000), -123456);
    ASSERT_EQ(os().calls.size(), 3u);
    EXPECT_EQ(os().calls[0], "OpenProcess(0x1F0FFF, 0, 0x7)");
    EXPECT_EQ(os().calls[1].substr(0, 35), "ReadProcessMemory(0x1004, 0x20000, ");
    EXPECT_EQ(os().calls[1].substr(35), "0x4, null)");
    EXPECT_EQ(os().calls[2], "CloseHandle(0x1004)");
    EXPECT_TRUE(os().openHandles.empty());
}

TEST_F(RemoteMemoryReaderTest, FloatsComeBackBitForBit) {
    os().addProcess(7, "game.exe");
    os().writeFloat(7, 0x30000, 0.833f);
    EXPECT_EQ(memoryReader.readFloat(7, 0x30000), 0.833f);
    os().writeFloat(7, 0x30004, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(memoryReader.readFloat(7, 0x30004), -std::numeric_limits<float>::infinity());
}

TEST_F(RemoteMemoryReaderTest, FailedReadsGiveZeroAndCloseTheirHandle) {
    os().addProcess(7, "game.exe");
    os().writeInt32(7, 0x20000, 99);
    // Regions that end two bytes into a read: the bytes before the edge are copied, and the read fails.
    os().mapBytes(7, 0x40000, {0xAB, 0xCD});
    os().mapBytes(7, 0xFFFFFFFE, {0xEF, 0x01});
    struct Case {
        ProcessId process;
        RemoteAddress address;
    } cases[] = {
        {0, 0x20000},    // no process
        {8, 0x20000},    // no such process
        {7, 0x50000},    // unmapped
        {7, 0x1000},     // below 64 KiB
        {7, 0x40000},    // only two of the four bytes readable
        {7, 0xFFFFFFFE}, // runs past the end of the address space after two readable bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(memoryReader.readInt32(c.process, c.address), 0) << c.address;
        EXPECT_EQ(memoryReader.readFloat(c.process, c.address), 0.0f) << c.address;
    }
    EXPECT_TRUE(os().openHandles.empty());
    // Nothing carries over from a failed read.
    EXPECT_EQ(memoryReader.readInt32(7, 0x20000), 99);
}

TEST_F(RemoteMemoryReaderTest, ClosesEvenAFailedOpen) {
    EXPECT_EQ(memoryReader.readInt32(0, 0x20000), 0);
    EXPECT_EQ(os().calls.back(), "CloseHandle(null)");
}

TEST(OffsetAddress, WrapsModulo2To32) {
    EXPECT_EQ(offsetAddress(0xFE000000u, parseHexOffset("22F3564")), 0x002F3564u);
    EXPECT_EQ(offsetAddress(static_cast<uint32_t>(-16), 0x2C), 0x1Cu);
    EXPECT_EQ(offsetAddress(0x10, 0xFFFFFFFFFFFFFFFFull), 0xFu);
}

} // namespace
