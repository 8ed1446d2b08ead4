// advapi32: the own process's token, asked whether the program runs elevated (the attach's advice when the
// game refuses to be opened depends on it).
#include "platform/windows_api.h"

#include <windows.h>

#include "platform/bind_by_name.h"

namespace {

constexpr const char* advapi32 = "advapi32.dll";

SAME_SIZE(TOKEN_ELEVATION);
SAME_FIELD(TOKEN_ELEVATION, TokenIsElevated);

} // namespace

namespace win {

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
    static const auto bound = BIND_BY_NAME(advapi32, OpenProcessToken);
    return bound(process, desiredAccess, token);
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, void* information,
                         DWORD length, DWORD* returnLength) {
    static const auto bound = BIND_BY_NAME(advapi32, GetTokenInformation);
    return bound(token, static_cast<::TOKEN_INFORMATION_CLASS>(informationClass), information, length,
                 reinterpret_cast<PDWORD>(returnLength));
}

} // namespace win
