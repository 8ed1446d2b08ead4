// The overlay window's own messages, all of them: what the render thread asks of the UI thread, which owns
// the overlay's window and, while it works on it, the device.
#pragma once

#include "platform/windows_api.h"

// The render thread asks for the device's work (a repair, a new device, a new place): what it asks is in the
// device handoff's record, so one message serves every kind, and a message that finds nothing asked is old.
inline constexpr win::UINT WM_DEVICE_REQUEST = win::WM_APP + 1;

// The player left a game taken to be in exclusive fullscreen: the UI thread shows the advice on window modes.
// A box over such a game would take it from the player.
inline constexpr win::UINT WM_ADVISE_WINDOW_MODE = win::WM_APP + 0x20;
