// A hook library that window_driver sets on the thread of another process's control: when the driver sends
// the control the probe's message, the hook measures the control's caption in the font the control draws
// with and writes the figures into the driver's named memory (see window_probe.h).
#include "window_probe.h"

namespace {

// Where the caption's glyphs reach: drawn unclipped, black on white, with a margin of a whole cell on every
// side; ink is darker than mid-grey. What a screenshot shows of the caption can be held against it.
RECT inkOf(HDC reference, const wchar_t* text, int length, SIZE cell) {
    const LONG margin = cell.cy;
    const LONG width = cell.cx + 2 * margin, height = cell.cy + 2 * margin;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(reference);
    RECT ink{0, 0, 0, 0};
    if (bitmap == nullptr || dc == nullptr) return ink;
    HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    HGDIOBJ previousFont = SelectObject(dc, GetCurrentObject(reference, OBJ_FONT));
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, margin, margin, text, length);
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    bool any = false;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            if (((pixels[y * width + x] >> 8) & 0xFF) >= 128) continue; // lighter than mid-grey: no ink
            if (!any) ink = {x, y, x + 1, y + 1};
            any = true;
            ink = {x < ink.left ? x : ink.left, ink.top, x >= ink.right ? x + 1 : ink.right, y + 1};
        }
    if (any) OffsetRect(&ink, -margin, -margin);
    SelectObject(dc, previousFont);
    SelectObject(dc, previousBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return ink;
}

void measure(HWND control) {
    HANDLE memory = OpenFileMappingW(FILE_MAP_WRITE, FALSE, probeMemoryName);
    if (memory == nullptr) return;
    auto* out = static_cast<ProbeMeasure*>(MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, sizeof(ProbeMeasure)));
    if (out != nullptr) {
        wchar_t text[512] = {};
        const int length = GetWindowTextW(control, text, static_cast<int>(sizeof text / sizeof text[0]));
        auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        HDC dc = GetDC(control);
        HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
        LOGFONTW logFont{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof logFont, &logFont);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text, length, &extent);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        out->ink = inkOf(dc, text, length, extent);
        if (previous != nullptr) SelectObject(dc, previous);
        ReleaseDC(control, dc);
        out->fontHeight = logFont.lfHeight;
        out->textWidth = extent.cx;
        out->textHeight = extent.cy;
        out->averageCharWidth = metrics.tmAveCharWidth;
        InterlockedExchange(&out->done, 1);
        UnmapViewOfFile(out);
    }
    CloseHandle(memory);
}

} // namespace

extern "C" LRESULT CALLBACK probeHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == RegisterWindowMessageW(probeMessageName)) measure(call->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
