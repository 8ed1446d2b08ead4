// gdi32: the screen's DPI where nothing newer tells it, and the controls' font.
#include "platform/windows_api.h"

#include <windows.h>

#include "platform/bind_by_name.h"

namespace {

constexpr const char* gdi32 = "gdi32.dll";

SAME_SIZE(LOGFONTW);
SAME_FIELD(LOGFONTW, lfHeight);
SAME_FIELD(LOGFONTW, lfWeight);
SAME_FIELD(LOGFONTW, lfItalic);
SAME_FIELD(LOGFONTW, lfCharSet);
SAME_FIELD(LOGFONTW, lfQuality);
SAME_FIELD(LOGFONTW, lfPitchAndFamily);
SAME_FIELD(LOGFONTW, lfFaceName);

} // namespace

namespace win {

int GetDeviceCaps(HDC dc, int index) {
    static const auto bound = BIND_BY_NAME(gdi32, GetDeviceCaps);
    return bound(static_cast<::HDC>(dc), index);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    static const auto bound = BIND_BY_NAME(gdi32, CreateFontIndirectW);
    return bound(reinterpret_cast<const ::LOGFONTW*>(font));
}

BOOL DeleteObject(HGDIOBJ object) {
    static const auto bound = BIND_BY_NAME(gdi32, DeleteObject);
    return bound(static_cast<::HGDIOBJ>(object));
}

} // namespace win
