// The overlay follows the player: the foreground each turn, a change only when the state changes.
//
// Not a WinEvent hook for the foreground and minimise events: Windows raises them, but Wine 8 raises none of
// them, so a hook alone would leave the overlay over other programs there. The calls here cost microseconds
// a turn.
#include "overlay/follow_player.h"

#include "gameaccess/game_client.h"
#include "overlay/game_place.h"

InFront whoIsInFront(InFront previous) {
    // Minimised, the game has nothing for the lines to lie over, whoever is in front.
    if (win::IsIconic(gameAttachment.gameWindow)) return InFront::Elsewhere;
    const win::HWND front = win::GetForegroundWindow();
    if (front == nullptr) return previous;
    win::DWORD owner = 0;
    if (win::GetWindowThreadProcessId(front, &owner) == 0 || owner == 0) return previous;
    if (owner == gameAttachment.gameProcessId) return InFront::Game;
    if (owner == win::GetCurrentProcessId()) return InFront::ThisProgram;
    return InFront::Elsewhere;
}

bool liesAbove(win::HWND window, win::HWND other) {
    if (window == nullptr) return false;
    // Bounded: while other windows reorder, such a walk may never reach the top.
    win::HWND above = other;
    for (int step = 0; step < Z_ORDER_STEPS; ++step) {
        above = win::GetWindow(above, win::GW_HWNDPREV);
        if (above == nullptr) return false;
        if (above == window) return true;
    }
    return false;
}

bool followPlayer(win::HWND overlay, OverlayPresence& presence) {
    const InFront now = whoIsInFront(presence.inFront);
    const bool show = now != InFront::Elsewhere && presence.gameWindowFound;
    // Shown without being activated: the game keeps the keyboard.
    if (show != presence.shown && win::ShowWindowAsync(overlay, show ? win::SW_SHOWNA : win::SW_HIDE))
        presence.shown = show;
    // An activated window rises to the top of its band, the top-most one too for a game that made itself
    // top-most; and the game's own thread may raise it a moment after the foreground changed, or make it
    // top-most while the player is in it. The overlay goes back above it. Only the z-order changes.
    const bool cameForward = now == InFront::Game && presence.inFront != InFront::Game;
    if (cameForward || (now == InFront::Game && liesAbove(gameAttachment.gameWindow, overlay))) {
        const win::UINT onlyOnTop =
            win::SWP_NOACTIVATE | win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_ASYNCWINDOWPOS;
        if (!win::SetWindowPos(overlay, win::HWND_TOPMOST, 0, 0, 0, 0, onlyOnTop)) return presence.shown;
    }
    presence.inFront = now;
    return presence.shown;
}
