// Where the overlay lies: over the game's client area in screen coordinates, wherever the game's window is.
// Read at the attach and again in every render turn, beside the look at the foreground. A move is asked of
// the overlay's own thread without waiting; a new size (or a monitor of another DPI) needs the device, so the
// render thread asks the UI thread by a posted message and keeps off the device until it is done.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/windows_api.h"

// Posted to the overlay by the render thread: the overlay's new size and DPI wait in gamePlaceState.wanted;
// the UI thread resizes the window, resets the device to the size and makes the font for the DPI.
inline constexpr win::UINT WM_RESIZE_OVERLAY = win::WM_APP + 7;

// The most windows the walk up the z-order and the search for the game's window take: Windows documents
// that a loop over GetWindow may never end while other windows reorder.
inline constexpr int Z_ORDER_STEPS = 64;

// What the UI thread is asked to make of the overlay: its place on the screen and the DPI its font is for.
struct OverlayPlace {
    win::RECT rect{};
    win::UINT dpi = 0;
};

// The place record both threads see. While `resizing` is set, `wanted` and the device belong to the UI
// thread; the render thread writes `wanted` only before it sets the flag.
struct GamePlaceState {
    std::atomic<bool> resizing{false};
    OverlayPlace wanted;
    // Set by the UI thread at the attach, before the render thread starts: where the overlay was made, and
    // whether it was made hidden (the game was minimised).
    OverlayPlace atAttach;
    bool startsHidden = false;
    // Resets made for a new size since the start, and fonts made for a new DPI: the UI thread's.
    unsigned resets = 0, fontsRemade = 0;
};
extern GamePlaceState gamePlaceState;
// The tests' reset: the start state (the flag that both threads see cannot be assigned).
void resetGamePlaceState();

// The game's client area in screen coordinates: GetClientRect, then ClientToScreen on both corners. Nothing
// while the game is minimised, when a call fails, when the area is empty, or when it lies at Windows' parking
// place of a minimised window
// (negative coordinates are otherwise real places: a monitor left of or above the primary one).
std::optional<win::RECT> readGameClientArea(win::HWND game);

// The game's window made again: the first top-level window of the game's class and title that the game's
// process owns, within Z_ORDER_STEPS windows of that name; null when there is none.
win::HWND findGameWindowAgain();

// At the attach, on the UI thread: where the overlay is made. The game's client area; while the game is
// minimised, its restored window's rectangle from GetWindowPlacement, and the overlay starts hidden; a
// rectangle of no size when neither can be read. Fills gamePlaceState.atAttach and startsHidden.
OverlayPlace placeAtAttach();

// What the render thread carries from one turn to the next about the overlay's place.
struct GamePlaceTurns {
    std::optional<OverlayPlace> place; // as last made or asked; the attach's until the first turn
    bool gameWindowFound = true;
};

// One turn's look at the game's window, for `overlay`: moved, the overlay moves (SWP_ASYNCWINDOWPOS, no
// reset); resized or on a monitor of another DPI, the UI thread is asked. Minimised, gone or unreadable:
// the last place is kept. Whether the turn may present: false while the UI thread has the device.
bool followGamePlace(win::HWND overlay, GamePlaceTurns& turns);

// On the UI thread, for WM_RESIZE_OVERLAY: the overlay takes the wanted place, the device a back buffer
// of its size (D3DX objects let go before the reset and made anew after, render states set again), the
// font the wanted DPI; then the render thread may present again.
void resizeOverlay(win::HWND overlay);
