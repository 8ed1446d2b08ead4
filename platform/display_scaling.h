// Display scaling: every pixel figure of the program is a 96-DPI figure, scaled where a window, a control or
// a font is made for the DPI of the window it belongs to. The DPI comes from the newest function the system
// has, and from the screen's LOGPIXELSY where it has none of them (Windows 7).
#pragma once

#include <cstdint>

#include "platform/windows_api.h"

// Windows' MulDiv: value * numerator / denominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit in 32 bits.
int32_t mulDiv(int32_t value, int32_t numerator, int32_t denominator);

// A 96-DPI figure at `dpi`.
inline int32_t scaledForDpi(int32_t value, win::UINT dpi) {
    return mulDiv(value, static_cast<int32_t>(dpi), static_cast<int32_t>(win::USER_DEFAULT_SCREEN_DPI));
}

// The system DPI: GetDpiForSystem, else the screen's LOGPIXELSY, else 96.
win::UINT systemDpi();

// The primary monitor's DPI, where the main window opens; the system DPI without GetDpiForMonitor.
win::UINT primaryMonitorDpi();

// The DPI of the monitor that shows the window; the system DPI without the newer functions.
win::UINT windowDpi(win::HWND window);

// The DPI of the monitor that holds the point, or of the nearest one; the system DPI without
// GetDpiForMonitor.
win::UINT dpiAtPoint(win::POINT point);

// A metric (SM_CXICON, ...) at `dpi`; without GetSystemMetricsForDpi, the system's own scaled from its DPI.
int systemMetricForDpi(int index, win::UINT dpi);

// The outer size of a window of these styles whose client area is `client`: the client plus the frame that
// Windows reports for the styles at `dpi` (AdjustWindowRectExForDpi), or at the system DPI where the system
// cannot tell it for another (AdjustWindowRectEx). `fallback` when neither answers.
win::SIZE outerSizeForClient(win::SIZE client, win::DWORD style, win::DWORD exStyle, win::UINT dpi,
                             win::SIZE fallback);

// The same at the system DPI, where a per-monitor v1 window keeps its frame at every DPI.
win::SIZE outerSizeForClientAtSystemDpi(win::SIZE client, win::DWORD style, win::DWORD exStyle,
                                        win::SIZE fallback);

// The system's message font made for `dpi`, the font of Windows' own dialogs; null when none can be made.
// The caller deletes it.
win::HFONT createMessageFont(win::UINT dpi);
