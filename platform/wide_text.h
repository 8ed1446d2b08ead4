// The one place where the program's texts become the UTF-16 that Windows' wide functions read. Inside, every
// text is code page 936 bytes; they are decoded with code page 936 itself, never with the system's ANSI code
// page, so a caption reads the same whatever the system's language for non-Unicode programs.
#pragma once

#include <string_view>

#include "platform/windows_api.h"

inline constexpr win::UINT PROGRAM_CODE_PAGE = 936;

// One text decoded for one call, in a fixed buffer: no allocation, so it can be made every frame. A text
// longer than MAX_BYTES bytes is cut there (every text of the program is far shorter); a text Windows
// cannot decode becomes empty.
class WideText {
  public:
    static constexpr int MAX_BYTES = 511;

    explicit WideText(std::string_view text);
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    const win::WCHAR* c_str() const { return units; }
    operator const win::WCHAR*() const { return units; }

  private:
    // A byte of code page 936 decodes to at most one unit, so MAX_BYTES bytes always fit.
    win::WCHAR units[MAX_BYTES + 1];
};
