// Shared by window_driver and window_probe.dll: how the probe, run inside another process, hands back what it
// measured there. A font handle means something only in the process that made it, so a control's caption is
// measured in the control's own process and thread.
#pragma once

#include <windows.h>

// Written by the probe in the control's thread; `done` is set last.
struct ProbeMeasure {
    LONG done;
    LONG fontHeight; // lfHeight of the font the control draws with (WM_GETFONT; the DC's when none)
    LONG textWidth;  // the caption's extent in that font
    LONG textHeight;
    LONG averageCharWidth; // tmAveCharWidth of that font
    RECT ink; // the caption's dark pixels drawn unclipped in that font, relative to its text cell
};

// The named memory the driver makes and the probe fills; the message the probe answers.
inline constexpr wchar_t probeMemoryName[] = L"window_driver_probe_measure";
inline constexpr wchar_t probeMessageName[] = L"window_driver_probe_measure";
