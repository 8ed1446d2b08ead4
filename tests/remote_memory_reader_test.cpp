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
    EXPECT_EQ(os().calls[0], "OpenProcess(0x10, 0, 0x7)"); // PROCESS_VM_READ alone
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

// A refused or impossible open gives 0 and reads and closes nothing: CloseHandle(NULL) fails, and under a
// debugger raises an exception.
TEST_F(RemoteMemoryReaderTest, AFailedOpenReadsAndClosesNothing) {
    os().addProcess(7, "game.exe").deniedRights = fake::EVERY_RIGHT;
    os().writeInt32(7, 0x20000, 99);
    os().addProcess(9, "protected.exe").deniedRights = fake::PROCESS_VM_READ;
    os().writeInt32(9, 0x20000, 99);
    const ProcessId processes[] = {0, 8, 7, 9}; // none, no such process, elevated, read refused
    for (ProcessId process : processes) {
        os().calls.clear();
        EXPECT_EQ(memoryReader.readInt32(process, 0x20000), 0) << process;
        EXPECT_EQ(memoryReader.readFloat(process, 0x20000), 0.0f) << process;
        EXPECT_EQ(os().countCalls("ReadProcessMemory"), 0u) << process;
        EXPECT_EQ(os().countCalls("CloseHandle"), 0u) << process;
    }
    EXPECT_TRUE(os().handleFaults.empty());
    EXPECT_TRUE(os().openHandles.empty());
}

// The check behind the attach's box: a refusal, and nothing else, counts; the probe's handle is closed.
TEST_F(RemoteMemoryReaderTest, ReadingRefusedOnlyWhenTheProcessDeniesTheRight) {
    os().addProcess(7, "game.exe");
    os().addProcess(8, "elevated.exe").deniedRights = fake::EVERY_RIGHT;
    os().addProcess(9, "no-write.exe").deniedRights = 0x0020; // PROCESS_VM_WRITE, never asked for
    const struct Case {
        ProcessId process;
        bool refused;
    } cases[] = {{7, false}, {8, true}, {9, false}, {0, false}, {1234, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(checkReading(c.process, 0) == ReadingCheck::Refused, c.refused) << c.process;
        ASSERT_FALSE(os().processOpens.empty());
        EXPECT_EQ(os().processOpens.back().access, fake::PROCESS_VM_READ) << c.process;
    }
    EXPECT_TRUE(os().openHandles.empty());
    EXPECT_TRUE(os().handleFaults.empty());
}

TEST(OffsetAddress, WrapsModulo2To32) {
    EXPECT_EQ(offsetAddress(0xFE000000u, parseHexOffset("22F3564")), 0x002F3564u);
    EXPECT_EQ(offsetAddress(static_cast<uint32_t>(-16), 0x2C), 0x1Cu);
    EXPECT_EQ(offsetAddress(0x10, 0xFFFFFFFFFFFFFFFFull), 0xFu);
}

} // namespace
