// The display: monitors, DPI, metrics, frames and GDI fonts. Rules modelled, and where they come from:
// - MonitorFromPoint and MonitorFromWindow answer the monitor that holds the point (the window's centre), and
//   off every monitor none, the primary or the nearest, as the flags ask (MonitorFromPoint).
// - GetDpiForWindow, GetDpiForSystem, SystemParametersInfoForDpi, GetSystemMetricsForDpi and
//   AdjustWindowRectExForDpi are Windows 10's, GetDpiForMonitor Windows 8.1's; on older systems they are
//   absent. The functions that take no DPI answer for the system DPI (High DPI Desktop Application
//   Development on Windows).
// - A frame's one-pixel border stays one pixel at every DPI while the rest scales; per-monitor v2 windows
//   have their frame drawn for their own DPI, v1 windows for the system's; Wine's classic frame is 3 pixels
//   with a 19-pixel caption (measured under Wine; WM_DPICHANGED, WM_GETDPISCALEDSIZE).
// - Only the screen's device context is given (GetDC with NULL); deleting a font a control still draws with,
//   or twice, is recorded as a fault (DeleteObject, WM_SETFONT).
#include "tests/fake/internal.h"

#include <algorithm>

namespace fake {

namespace {

win::HMONITOR monitorHandle(size_t index) {
    return reinterpret_cast<win::HMONITOR>(uintptr_t{0x3000} + 4 * index);
}

// Metrics of a DPI: an icon is 32 pixels at 96, a small one 16.
int metricAt(int index, win::UINT dpi) {
    if (index == win::SM_CXICON || index == win::SM_CYICON) return scaled(32, dpi, 96);
    if (index == win::SM_CXSMICON || index == win::SM_CYSMICON) return scaled(16, dpi, 96);
    return 0;
}

// The system's metrics made for a DPI; the message font is 9 points.
win::BOOL nonClientMetrics(win::UINT param, void* value, win::UINT dpi) {
    auto* metrics = static_cast<win::NONCLIENTMETRICSW*>(value);
    if (metrics == nullptr || param != sizeof(win::NONCLIENTMETRICSW) || metrics->cbSize != param)
        return win::FALSE;
    *metrics = win::NONCLIENTMETRICSW{};
    metrics->cbSize = param;
    metrics->iCaptionHeight = scaled(22, dpi, 96);
    metrics->lfMessageFont.lfHeight = -scaled(9, dpi, 72);
    metrics->lfMessageFont.lfWeight = 400;
    metrics->lfMessageFont.lfCharSet = 1;
    const std::u16string face = u"Microsoft YaHei UI";
    std::copy(face.begin(), face.end(), metrics->lfMessageFont.lfFaceName);
    metrics->lfCaptionFont = metrics->lfMessageFont;
    return win::TRUE;
}

} // namespace

// Windows' MulDiv for the positive figures of display scaling.
int scaled(int value, win::UINT dpi, int from) {
    return static_cast<int>((int64_t{value} * dpi + from / 2) / from);
}

// The monitor that holds a point, else the primary one.
size_t monitorAt(int x, int y) {
    const std::vector<Monitor>& monitors = os().monitors;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const win::RECT& r = monitors[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
    }
    return 0;
}

// What the default procedure answers to WM_NCHITTEST at a screen point: outside the window nothing; on a
// captioned window's fixed frame the border, in its caption bar the system menu, the close box or the
// caption; elsewhere the client area.
win::LRESULT hitTest(win::HWND window, win::LPARAM lParam) {
    const CreatedWindow* w = os().window(window);
    if (w == nullptr) return HTNOWHERE;
    const int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    const win::RECT outer = os().screenRect(window);
    if (x < outer.left || x >= outer.right || y < outer.top || y >= outer.bottom) return HTNOWHERE;
    const win::RECT client = os().clientRect(window);
    if (x >= client.left && x < client.right && y >= client.top && y < client.bottom) return HTCLIENT;
    const FrameMetrics m = os().frameOf(window);
    if ((w->style & win::WS_CAPTION) == win::WS_CAPTION && y >= outer.top + m.frame && y < client.top &&
        x >= outer.left + m.frame && x < outer.right - m.frame) {
        if ((w->style & win::WS_SYSMENU) && x < outer.left + m.frame + m.caption) return HTSYSMENU;
        if ((w->style & win::WS_SYSMENU) && x >= outer.right - m.frame - m.caption) return HTCLOSE;
        return HTCAPTION;
    }
    return HTBORDER;
}

FrameMetrics DisplayArea::frameAt(win::UINT dpi) const {
    return FrameMetrics{1 + scaled(frameMetrics.frame - 1, dpi, 96),
                        1 + scaled(frameMetrics.caption - 1, dpi, 96)};
}

FrameMetrics DisplayArea::frameOf(win::HWND handle) {
    const CreatedWindow* w = os().window(handle);
    return frameAt(awareness == DpiAwareness::PerMonitorV2 && w != nullptr ? w->dpi : systemDpi);
}

void DisplayArea::changeDpi(win::HWND handle, win::UINT dpi, win::RECT suggested) {
    // Asked while the window still has its old DPI. The fake keeps the suggested top-left corner where
    // Windows keeps the window's place relative to the cursor.
    if (awareness == DpiAwareness::PerMonitorV2) {
        win::SIZE size{suggested.right - suggested.left, suggested.bottom - suggested.top};
        if (callWindowProc(handle, win::WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<win::LPARAM>(&size)) != 0)
            suggested.right = suggested.left + size.cx, suggested.bottom = suggested.top + size.cy;
    }
    for (CreatedWindow& w : os().windows) {
        for (const CreatedWindow* up = &w; up != nullptr; up = os().window(up->parent)) {
            if (up->handle == handle) w.dpi = dpi;
            if (up->parent == nullptr) break;
        }
    }
    const win::WPARAM both = win::WPARAM{dpi} | (win::WPARAM{dpi} << 16);
    callWindowProc(handle, win::WM_DPICHANGED, both, reinterpret_cast<win::LPARAM>(&suggested));
}

void DisplayArea::changeMonitorDpi(size_t monitor, win::UINT dpi) {
    monitors[monitor].dpi = dpi;
    // Windows sends WM_DPICHANGED to each top-level window on the monitor, on the window's own thread.
    std::vector<win::HWND> told;
    for (const CreatedWindow& w : os().windows)
        if (!w.destroyed && w.parent == nullptr && !(w.style & win::WS_CHILD) && w.dpi != dpi &&
            monitorAt(w.x + w.width / 2, w.y + w.height / 2) == monitor)
            told.push_back(w.handle);
    for (win::HWND handle : told) {
        const CreatedWindow& w = *os().window(handle);
        const win::UINT before = w.dpi;
        const win::RECT suggested{w.x, w.y, w.x + scaled(w.width, dpi, static_cast<int>(before)),
                                  w.y + scaled(w.height, dpi, static_cast<int>(before))};
        if (w.thread == std::this_thread::get_id()) {
            changeDpi(handle, dpi, suggested);
        } else {
            os().queuedWindowChanges.push_back(
                QueuedWindowChange{handle, "WM_DPICHANGED", [=] { os().changeDpi(handle, dpi, suggested); }});
            postMade();
        }
    }
}

const GdiFont* DisplayArea::gdiFont(win::HFONT handle) const {
    for (const GdiFont& f : gdiFonts)
        if (f.handle == handle) return &f;
    return nullptr;
}

} // namespace fake

namespace win {

int GetSystemMetrics(int index) {
    const fake::Held held = fake::record("GetSystemMetrics", index);
    if (index == SM_CXSCREEN) return os().screenWidth;
    if (index == SM_CYSCREEN) return os().screenHeight;
    return fake::metricAt(index, os().systemDpi);
}

namespace {

// AdjustWindowRectEx and AdjustWindowRectExForDpi: the frame and caption that clientRect takes off a window
// of these styles whose non-client area is drawn for `dpi`; a menu bar as tall as the caption.
BOOL addFrame(RECT* rect, DWORD style, BOOL menu, UINT dpi) {
    if (rect == nullptr) return FALSE;
    const fake::FrameMetrics m = os().frameAt(dpi);
    if (style & (fake::WS_BORDER | fake::WS_DLGFRAME)) {
        rect->left -= m.frame, rect->top -= m.frame, rect->right += m.frame, rect->bottom += m.frame;
    }
    if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= m.caption;
    if (menu) rect->top -= m.caption;
    return TRUE;
}

} // namespace

// Without a DPI, for the system DPI: a per-monitor aware program gets the system's metrics from every
// function that takes none.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    const fake::Held held = fake::record("AdjustWindowRectEx", style, menu, exStyle);
    if (fake::failsNow("AdjustWindowRectEx")) return FALSE;
    return addFrame(rect, style, menu, os().systemDpi);
}

BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
    if (fake::absent("AdjustWindowRectExForDpi")) return FALSE;
    const fake::Held held = fake::record("AdjustWindowRectExForDpi", style, menu, exStyle, dpi);
    if (fake::failsNow("AdjustWindowRectExForDpi")) return FALSE;
    return addFrame(rect, style, menu, dpi);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    const fake::Held held = fake::record("MonitorFromPoint", point.x, point.y, flags);
    const std::vector<fake::Monitor>& monitors = os().monitors;
    // The monitor that holds the point; off every monitor, as the flags ask: none, the primary or the
    // nearest.
    size_t nearest = 0;
    int64_t nearestDistance = -1;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& r = monitors[i].rect;
        const int64_t dx = point.x < r.left     ? r.left - point.x
                           : point.x >= r.right ? point.x - r.right + 1
                                                : 0;
        const int64_t dy = point.y < r.top       ? r.top - point.y
                           : point.y >= r.bottom ? point.y - r.bottom + 1
                                                 : 0;
        if (dx == 0 && dy == 0) return fake::monitorHandle(i);
        if (nearestDistance < 0 || dx * dx + dy * dy < nearestDistance) {
            nearest = i;
            nearestDistance = dx * dx + dy * dy;
        }
    }
    if (flags == MONITOR_DEFAULTTONEAREST) return fake::monitorHandle(nearest);
    return flags == MONITOR_DEFAULTTOPRIMARY ? fake::monitorHandle(0) : nullptr;
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    const fake::Held held = fake::record("MonitorFromWindow", window, flags);
    if (os().window(window) == nullptr) return flags != 0 ? fake::monitorHandle(0) : nullptr;
    const RECT r = os().screenRect(window);
    return fake::monitorHandle(fake::monitorAt((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

HDC GetDC(HWND window) {
    const fake::Held held = fake::record("GetDC", window);
    if (window != nullptr) return nullptr; // only the screen's
    HANDLE dc = os().newHandle();
    os().openDCs.insert(dc);
    return dc;
}

int ReleaseDC(HWND window, HDC dc) {
    const fake::Held held = fake::record("ReleaseDC", window, dc);
    return os().openDCs.erase(dc) ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
    const fake::Held held = fake::record("GetDeviceCaps", dc, index);
    if (!os().openDCs.count(dc)) return 0;
    return index == LOGPIXELSY ? static_cast<int>(os().systemDpi) : 0;
}

BOOL SystemParametersInfoW(UINT action, UINT param, void* value, UINT winIni) {
    const fake::Held held = fake::record("SystemParametersInfoW", action, param, winIni);
    if (action != SPI_GETNONCLIENTMETRICS) return FALSE;
    return fake::nonClientMetrics(param, value, os().systemDpi);
}

UINT GetDpiForWindow(HWND window) {
    if (fake::absent("GetDpiForWindow")) return 0;
    const fake::Held held = fake::record("GetDpiForWindow", window);
    const fake::CreatedWindow* w = os().window(window);
    return w != nullptr && !w->destroyed ? w->dpi : 0;
}

UINT GetDpiForSystem() {
    if (fake::absent("GetDpiForSystem")) return 0;
    const fake::Held held = fake::record("GetDpiForSystem");
    return os().systemDpi;
}

BOOL SystemParametersInfoForDpi(UINT action, UINT param, void* value, UINT winIni, UINT dpi) {
    if (fake::absent("SystemParametersInfoForDpi")) return FALSE;
    const fake::Held held = fake::record("SystemParametersInfoForDpi", action, param, winIni, dpi);
    if (action != SPI_GETNONCLIENTMETRICS || winIni != 0) return FALSE;
    return fake::nonClientMetrics(param, value, dpi);
}

int GetSystemMetricsForDpi(int index, UINT dpi) {
    if (fake::absent("GetSystemMetricsForDpi")) return 0;
    const fake::Held held = fake::record("GetSystemMetricsForDpi", index, dpi);
    return fake::metricAt(index, dpi);
}

HRESULT GetDpiForMonitor(HMONITOR monitor, int dpiType, UINT* dpiX, UINT* dpiY) {
    if (fake::absent("GetDpiForMonitor")) return E_NOTIMPL;
    const fake::Held held = fake::record("GetDpiForMonitor", monitor, dpiType);
    const uintptr_t value = reinterpret_cast<uintptr_t>(monitor);
    const size_t index = (value - 0x3000) / 4;
    if (value < 0x3000 || value % 4 != 0 || index >= os().monitors.size() || dpiX == nullptr ||
        dpiY == nullptr)
        return fake::E_INVALIDARG;
    *dpiX = *dpiY = os().monitors[index].dpi;
    return S_OK;
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    const fake::Held held =
        fake::record("CreateFontIndirectW", font->lfHeight, fake::textOf(font->lfFaceName).c_str());
    HFONT handle = os().newHandle();
    os().gdiFonts.push_back(fake::GdiFont{handle, *font});
    return handle;
}

BOOL DeleteObject(HGDIOBJ object) {
    const fake::Held held = fake::record("DeleteObject", object);
    for (fake::GdiFont& f : os().gdiFonts) {
        if (f.handle != object) continue;
        if (f.deleted) {
            os().gdiFaults.push_back("a font deleted twice");
            return FALSE;
        }
        for (const fake::CreatedWindow& w : os().windows)
            if (w.font == object && !fake::goingOrGone(w))
                os().gdiFaults.push_back("a font deleted while a control draws with it: " +
                                         fake::utf8(w.title));
        f.deleted = true;
        return TRUE;
    }
    return FALSE;
}

} // namespace win
