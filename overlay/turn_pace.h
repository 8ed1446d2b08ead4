// The render thread's pace when it cannot present, counted in turns of about one frame of a 60 Hz display.
#pragma once

#include "platform/windows_api.h"

// A turn that cannot present (the device with the UI thread, the overlay hidden or closed, a Present that
// failed) lasts about one frame.
inline constexpr win::DWORD LOST_TURN_MS = 16;
// While the UI thread has the device, the render thread asks again every this many turns (about a quarter of
// a second): the UI thread's work may have to wait for Windows (a device still lost, none to be made yet).
inline constexpr unsigned REQUEST_AGAIN_TURNS = 16;
// After a Present that failed otherwise than with a lost device, the render thread presents again only
// after this many turns (about a quarter of a second); those between refresh without drawing.
inline constexpr unsigned PRESENT_RETRY_TURNS = 16;
