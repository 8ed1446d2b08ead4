// Display scaling through the boundary: the DPI a window or font is made for, and what is made at it.
#include "platform/display_scaling.h"

#include <limits>

// Scaling 13 from 96 to 144 DPI: 13 * 144 = 1872, plus half the divisor (48) is 1920, and 1920 /
// 96 = 20, where the exact 19.5 rounds up. For -13 the same magnitudes give -20.
int32_t mulDiv(int32_t value, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t{value} * numerator;
    const int64_t magnitude = product < 0 ? -product : product;
    // Widened before it is negated: the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t divisor = denominator < 0 ? -int64_t{denominator} : int64_t{denominator};
    // Half away from zero: round the magnitudes, then give the result its sign.
    const int64_t rounded = (magnitude + divisor / 2) / divisor;
    const int64_t result = (product < 0) != (denominator < 0) ? -rounded : rounded;
    // A caller cannot tell this -1 from a true result of -1, such as -1 * 96 / 96.
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(result);
}

// Never 0, so the callers below can divide by it.
win::UINT systemDpi() {
    if (const win::UINT dpi = win::GetDpiForSystem(); dpi != 0) return dpi;
    // With dpiAware true/pm in the manifest, this is the system DPI on Windows 7 to 8.1 as well.
    win::HDC screen = win::GetDC(nullptr);
    const int dpi = screen != nullptr ? win::GetDeviceCaps(screen, win::LOGPIXELSY) : 0;
    if (screen != nullptr) win::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<win::UINT>(dpi) : win::USER_DEFAULT_SCREEN_DPI;
}

namespace {

win::UINT monitorDpi(win::HMONITOR monitor) {
    win::UINT x = 0, y = 0;
    if (monitor != nullptr && win::GetDpiForMonitor(monitor, win::MDT_EFFECTIVE_DPI, &x, &y) == win::S_OK &&
        y != 0)
        return y;
    return systemDpi();
}

} // namespace

win::UINT primaryMonitorDpi() {
    // The primary monitor's top-left corner is the origin of the virtual screen.
    return monitorDpi(win::MonitorFromPoint(win::POINT{0, 0}, win::MONITOR_DEFAULTTOPRIMARY));
}

win::UINT windowDpi(win::HWND window) {
    if (const win::UINT dpi = win::GetDpiForWindow(window); dpi != 0) return dpi;
    return monitorDpi(win::MonitorFromWindow(window, win::MONITOR_DEFAULTTONEAREST));
}

win::UINT dpiAtPoint(win::POINT point) {
    return monitorDpi(win::MonitorFromPoint(point, win::MONITOR_DEFAULTTONEAREST));
}

int systemMetricForDpi(int index, win::UINT dpi) {
    // Zero counts as no answer. The fallback takes a metric of 32 at a system DPI of 96 to 48 at
    // 144.
    if (const int metric = win::GetSystemMetricsForDpi(index, dpi); metric != 0) return metric;
    return mulDiv(win::GetSystemMetrics(index), static_cast<int32_t>(dpi), static_cast<int32_t>(systemDpi()));
}

namespace {

// The adjusted rectangle starts left of and above zero, so its right and bottom alone are not the
// size: {-8, -31, 808, 608} is 816 x 639.
win::SIZE sizeOf(const win::RECT& r) {
    return win::SIZE{r.right - r.left, r.bottom - r.top};
}

} // namespace

win::SIZE outerSizeForClient(win::SIZE client, win::DWORD style, win::DWORD exStyle, win::UINT dpi,
                             win::SIZE fallback) {
    win::RECT r{0, 0, client.cx, client.cy};
    if (win::AdjustWindowRectExForDpi(&r, style, win::FALSE, exStyle, dpi)) return sizeOf(r);
    return outerSizeForClientAtSystemDpi(client, style, exStyle, fallback);
}

win::SIZE outerSizeForClientAtSystemDpi(win::SIZE client, win::DWORD style, win::DWORD exStyle,
                                        win::SIZE fallback) {
    // The FALSE means no menu: a window with a menu bar would need more height than this gives.
    win::RECT r{0, 0, client.cx, client.cy};
    return win::AdjustWindowRectEx(&r, style, win::FALSE, exStyle) ? sizeOf(r) : fallback;
}

win::HFONT createMessageFont(win::UINT dpi) {
    win::NONCLIENTMETRICSW metrics{};
    // Windows reads the record's version from its size, so this is set before each query, and
    // again after the record is cleared.
    metrics.cbSize = sizeof metrics;
    if (!win::SystemParametersInfoForDpi(win::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        // The system's metrics are made for the system DPI.
        metrics = win::NONCLIENTMETRICSW{};
        metrics.cbSize = sizeof metrics;
        if (!win::SystemParametersInfoW(win::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            return nullptr;
        // The height's sign survives the scaling, and with it the meaning: negative is character
        // height, positive is cell height. -12 at 96 becomes -18 at 144.
        metrics.lfMessageFont.lfHeight = mulDiv(metrics.lfMessageFont.lfHeight, static_cast<int32_t>(dpi),
                                                static_cast<int32_t>(systemDpi()));
    }
    return win::CreateFontIndirectW(&metrics.lfMessageFont);
}
