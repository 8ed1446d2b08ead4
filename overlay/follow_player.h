// Where the overlay shows: over the game while the player is in it, and nowhere else. The render thread
// looks at the foreground once per turn, before it draws, and has a change made on the overlay's own
// thread, never waiting for it.
#pragma once

#include "platform/windows_api.h"

// Who the player is with: the game (any window of its process), this program (its main window or the
// overlay), or elsewhere (another program's window, or the game minimised).
enum class InFront { Game, ThisProgram, Elsewhere };

// What the render thread carries from one turn to the next about the overlay's place. The start state is the
// overlay right after "初始化": active, and so shown.
struct OverlayPresence {
    InFront inFront = InFront::ThisProgram;
    bool shown = true; // as last asked of Windows
    // False while the game's window is gone and no new one is found: nothing of the game to lie over.
    bool gameWindowFound = true;
};

// Who is in front now. While Windows has no foreground window (it has none for a moment during a switch), or
// the window went before its owner could be asked, the answer is `previous`.
InFront whoIsInFront(InFront previous);

// Whether `window` lies above `other` in the z-order: a walk up from `other`, which is short for a window
// near the top, and never longer than Z_ORDER_STEPS windows.
bool liesAbove(win::HWND window, win::HWND other);

// One turn's look at the player, for `overlay`: shown while the game or this program is in front, hidden
// otherwise. Each time the game comes to the foreground, and whenever the game's window lies above the
// overlay while the game is in front, the overlay goes back to the top of the top-most band, so that a game
// that made itself top-most does not cover it. A change is asked only when the state changes, of the
// overlay's own thread, and is asked again in the next turn when Windows refused it. Whether the overlay
// shows.
bool followPlayer(win::HWND overlay, OverlayPresence& presence);
