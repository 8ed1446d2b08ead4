// The display: monitors and their DPI, the process's DPI awareness, system metrics, window frames at every
// DPI, the screen's device context and GDI fonts. What it models is in display.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/windows_api.h"
#include "tests/fake/processes.h"

namespace fake {

// Classic metrics: the fixed frame of a captioned window, and its caption bar.
inline constexpr int FRAME_WIDTH = 3;
inline constexpr int CAPTION_HEIGHT = 19;
// The non-client area of a captioned window at 96 DPI: its fixed frame and its caption bar, each counting the
// one-pixel border line, which stays one pixel at every DPI while the rest scales. The classic frame (Wine's
// too), and Windows 10's taller caption.
struct FrameMetrics {
    int frame, caption;
};
inline constexpr FrameMetrics CLASSIC_FRAME{FRAME_WIDTH, CAPTION_HEIGHT};
inline constexpr FrameMetrics WINDOWS_10_FRAME{3, 23};
// How the program's windows are DPI aware. Per-monitor v2 windows have their non-client area drawn for their
// own DPI and are asked their size before a DPI change (WM_GETDPISCALEDSIZE); v1 windows (Windows 8.1, and
// Windows 10 before 1703) keep it drawn for the system DPI, the one at log-on, and are asked nothing.
enum class DpiAwareness { PerMonitorV2, PerMonitorV1 };

// A monitor: its rectangle on the virtual screen and its DPI. The first one is the primary monitor, whose
// top-left corner is (0, 0).
struct Monitor {
    win::RECT rect;
    win::UINT dpi;
};

// A font made by CreateFontIndirectW, as it was asked for.
struct GdiFont {
    win::HFONT handle;
    win::LOGFONTW log;
    bool deleted = false;
};

// The display's part of the world.
struct DisplayArea {
    explicit DisplayArea(std::pmr::memory_resource* nodes) : openDCs(nodes) {}

    int screenWidth = 1280, screenHeight = 1024;
    std::vector<Monitor> monitors = {Monitor{win::RECT{0, 0, 1280, 1024}, 96}};
    win::UINT systemDpi = 96; // GetDpiForSystem and the screen's LOGPIXELSY
    FrameMetrics frameMetrics = CLASSIC_FRAME;
    DpiAwareness awareness = DpiAwareness::PerMonitorV2;

    // The frame and caption of a captioned window at `dpi`, from frameMetrics; and those drawn around a
    // window: at its DPI under per-monitor v2, at the system DPI under v1.
    FrameMetrics frameAt(win::UINT dpi) const;
    FrameMetrics frameOf(win::HWND handle);
    // Windows moving a window to a monitor of another DPI: under per-monitor v2 the window procedure is first
    // asked its size for the DPI (WM_GETDPISCALEDSIZE), and an answer of TRUE gives the suggested rectangle
    // its size; then the window and its children take the DPI, and the procedure gets WM_DPICHANGED with the
    // suggested rectangle.
    void changeDpi(win::HWND window, win::UINT dpi, win::RECT suggested);
    // The user changes a monitor's scaling: each of the program's top-level windows on it is told.
    void changeMonitorDpi(size_t monitor, win::UINT dpi);

    std::vector<GdiFont> gdiFonts;
    // Faults Windows lets pass but a user would see: a font deleted while a control still draws with it, or
    // deleted twice.
    std::vector<std::string> gdiFaults;
    const GdiFont* gdiFont(win::HFONT handle) const;
    HandleSet openDCs;
};

} // namespace fake
