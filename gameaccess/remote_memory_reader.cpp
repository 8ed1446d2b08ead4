// Cross-process reads through OpenProcess / ReadProcessMemory / CloseHandle.
#include "gameaccess/remote_memory_reader.h"

#include <cstring>

const RemoteMemoryReader memoryReader;

namespace {

// Success is judged by ReadProcessMemory's result alone; the buffer starts zeroed either way.
bool readFourBytes(ProcessId process, RemoteAddress address, unsigned char (&buffer)[4]) {
    std::memset(buffer, 0, sizeof buffer);
    // Reading is all the handle is for; write and thread rights are what anti-cheat software looks for.
    win::HANDLE handle = win::OpenProcess(win::PROCESS_VM_READ, win::FALSE, process);
    if (handle == nullptr) return false;
    const void* remote = reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
    win::BOOL ok = win::ReadProcessMemory(handle, remote, buffer, sizeof buffer, nullptr);
    win::CloseHandle(handle);
    return ok != 0;
}

} // namespace

ReadingCheck checkReading(ProcessId process, RemoteAddress imageBase) {
    win::HANDLE handle = win::OpenProcess(win::PROCESS_VM_READ, win::FALSE, process);
    if (handle == nullptr)
        return win::GetLastError() == win::ERROR_ACCESS_DENIED ? ReadingCheck::Refused
                                                               : ReadingCheck::NotOpened;
    ReadingCheck result = ReadingCheck::OpenedOnly;
    if (imageBase != 0) {
        // A driver may grant less than an open asked for, and security software may fail or answer the reads
        // themselves: only the image's own first bytes show that the handle reads the game.
        unsigned char header[2] = {0, 0};
        const void* remote = reinterpret_cast<const void*>(static_cast<uintptr_t>(imageBase));
        const win::BOOL read = win::ReadProcessMemory(handle, remote, header, sizeof header, nullptr);
        result =
            read && header[0] == 'M' && header[1] == 'Z' ? ReadingCheck::Readable : ReadingCheck::Unreadable;
    }
    win::CloseHandle(handle);
    return result;
}

int32_t RemoteMemoryReader::readInt32(ProcessId process, RemoteAddress address) const {
    unsigned char buffer[4];
    if (!readFourBytes(process, address, buffer)) return 0;
    int32_t value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

float RemoteMemoryReader::readFloat(ProcessId process, RemoteAddress address) const {
    unsigned char buffer[4];
    if (!readFourBytes(process, address, buffer)) return 0.0f;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

uint64_t parseHexOffset(std::string_view text) {
    uint32_t digits[16] = {};
    int stored = 0;
    for (size_t i = text.size(); i > 0 && stored < 16; --i) {
        unsigned char byte = static_cast<unsigned char>(text[i - 1]);
        if (byte >= '0' && byte <= '9') {
            digits[stored++] = byte - 48u;
        } else if (byte >= 'A' && byte <= 'F') {
            digits[stored++] = byte - 55u;
        } else if (byte >= 'a' && byte <= 'f') {
            digits[stored++] = byte - 87u;
        }
    }
    uint32_t low = 0, high = 0;
    for (int k = 7; k >= 0; --k)
        low = low * 16u + digits[k];
    for (int k = 15; k >= 8; --k)
        high = high * 16u + digits[k];
    return (uint64_t{high} << 32) | low;
}
