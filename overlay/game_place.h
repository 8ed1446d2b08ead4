// Where the overlay lies: over the game's client area in screen coordinates, wherever the game's window is,
// at the DPI of the monitor there. Read at the attach and again in every render turn, beside the look at the
// foreground. This says where, and nothing more: the render thread moves the overlay, and asks the UI thread
// for a new size or DPI, which needs the device.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/windows_api.h"

// The most windows the walk up the z-order and the search for the game's window take: Windows documents
// that a loop over GetWindow may never end while other windows reorder.
inline constexpr int Z_ORDER_STEPS = 64;

// What the UI thread is asked to make of the overlay: its place on the screen and the DPI its font is for.
struct OverlayPlace {
    win::RECT rect{};
    win::UINT dpi = 96; // the system's own until one is read
};

// The place record. Its default values are the start state: the program starts with a default-constructed
// record, and the tests' reset makes a fresh one in its place (the atomic cannot be assigned).
struct GamePlaceState {
    // Set by the UI thread at the attach, before the render thread starts: where the overlay was made, and
    // whether it was made hidden (the game was minimised).
    OverlayPlace atAttach;
    bool startsHidden = false;
    // Set by the UI thread when Windows tells the overlay that the DPI of its monitor changed; taken by the
    // render thread, which then reads the DPI at the game's place again though its rectangle stayed.
    std::atomic<bool> dpiChanged{false};
};
extern GamePlaceState gamePlaceState;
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
// minimised, its restored window's rectangle, and the overlay starts hidden. Nothing when the game is not
// minimised and its client area cannot be read or is empty: a device cannot be made for a window of no
// size. Fills gamePlaceState.
std::optional<OverlayPlace> placeAtAttach();

// What the render thread carries from one turn to the next about the overlay's place.
struct GamePlaceTurns {
    std::optional<OverlayPlace> place; // as last made or asked; the attach's until the first turn
    bool gameWindowFound = true;
};

// What a turn's look at the game's window asks of the overlay.
struct PlaceChange {
    enum Kind {
        Same,     // nothing: the game's place is the overlay's, or none could be read
        Move,     // the same size and DPI elsewhere: the window alone moves
        NewPlace, // another size (a new back buffer) or DPI (a new font): the device's work
    } kind = Same;
    OverlayPlace to;
};

// One turn's look at the game's window. The DPI is read when the rectangle changed, or when Windows said the
// monitor's DPI changed: asked every turn, it would cost two calls a turn, and Wine leaks memory at each.
// Minimised, gone or unreadable: the same place. A window made again is
// found, and read, in the same turn. `turns.place` is left to the caller, which records the place once it
// is made or asked.
PlaceChange followGamePlace(GamePlaceTurns& turns);
