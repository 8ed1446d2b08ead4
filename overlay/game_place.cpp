// The overlay follows the game's client area: four calls a turn (IsIconic, GetClientRect, ClientToScreen
// twice), the DPI at its corner when that changed or Windows said the DPI changed, and a change of the
// overlay only when either differs.
#include "overlay/game_place.h"

#include <memory>

#include "gameaccess/game_client.h"
#include "platform/display_scaling.h"

GamePlaceState gamePlaceState;

void resetGamePlaceState() {
    std::destroy_at(&gamePlaceState);
    std::construct_at(&gamePlaceState);
}

namespace {

// Windows parks a minimised top-level window at (-32000, -32000); its client corner lies a frame inside, so
// a corner within this reach of it counts as parked. Monitors that far up and left at once are not expected.
constexpr win::LONG PARKED_AT = -32000, PARKED_REACH = 1000;

bool parked(const win::RECT& r) {
    return r.left >= PARKED_AT && r.left < PARKED_AT + PARKED_REACH && r.top >= PARKED_AT &&
           r.top < PARKED_AT + PARKED_REACH;
}

bool sameRect(const win::RECT& a, const win::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool sameSize(const win::RECT& a, const win::RECT& b) {
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

// Where a minimised window goes back to: GetWindowPlacement's normal place, a size the lines fit in until
// the game is restored and its client area replaces it. Wine reports the minimised strip itself as the
// normal place (measured), against the documentation of WINDOWPLACEMENT: a normal place that is the
// window's rectangle now, or none, gives the primary screen's size instead, never a caption's.
win::RECT restoredPlace(win::HWND game) {
    win::WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    win::RECT now{};
    const bool known = win::GetWindowPlacement(game, &placement) != win::FALSE;
    if (known && !(win::GetWindowRect(game, &now) && sameRect(now, placement.rcNormalPosition)))
        return placement.rcNormalPosition;
    return win::RECT{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
}

win::UINT dpiAtCorner(const win::RECT& rect) {
    return dpiAtPoint(win::POINT{rect.left, rect.top});
}

} // namespace

std::optional<win::RECT> readGameClientArea(win::HWND game) {
    // Windows parks a minimised window far off every monitor; Wine lays it as a strip at the bottom-left
    // of the screen, which is a place on it. Asked first, then the parking place is still refused: the
    // window may be minimised between the calls.
    if (win::IsIconic(game)) return std::nullopt;
    win::RECT client{};
    if (!win::GetClientRect(game, &client)) return std::nullopt;
    win::POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    if (!win::ClientToScreen(game, &topLeft) || !win::ClientToScreen(game, &bottomRight)) return std::nullopt;
    const win::RECT area{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    if (area.right <= area.left || area.bottom <= area.top) return std::nullopt;
    if (parked(area)) return std::nullopt;
    return area;
}

win::HWND findGameWindowAgain() {
    win::HWND candidate = nullptr;
    for (int step = 0; step < Z_ORDER_STEPS; ++step) {
        candidate = win::FindWindowExA(nullptr, candidate, GAME_WINDOW_CLASS, GAME_WINDOW_TITLE);
        if (candidate == nullptr) return nullptr;
        win::DWORD owner = 0;
        if (win::GetWindowThreadProcessId(candidate, &owner) != 0 && owner == gameAttachment.gameProcessId)
            return candidate;
    }
    return nullptr;
}

std::optional<OverlayPlace> placeAtAttach() {
    OverlayPlace place;
    gamePlaceState.startsHidden = false;
    if (const std::optional<win::RECT> area = readGameClientArea(gameAttachment.gameWindow)) {
        place.rect = *area;
    } else if (win::IsIconic(gameAttachment.gameWindow)) {
        place.rect = restoredPlace(gameAttachment.gameWindow);
        gamePlaceState.startsHidden = true;
    } else {
        return std::nullopt;
    }
    place.dpi = dpiAtCorner(place.rect);
    gamePlaceState.atAttach = place;
    return place;
}

PlaceChange followGamePlace(GamePlaceTurns& turns) {
    if (!turns.place) turns.place = gamePlaceState.atAttach;
    std::optional<win::RECT> area = readGameClientArea(gameAttachment.gameWindow);
    // A window that is no longer one: the game made its window again (some do on a change of display mode).
    // Until the new one is found the overlay lies over nothing of the game.
    if (!area && gameAttachment.gameWindow != nullptr &&
        win::GetWindowThreadProcessId(gameAttachment.gameWindow, nullptr) == 0) {
        const win::HWND again = findGameWindowAgain();
        turns.gameWindowFound = again != nullptr;
        if (again == nullptr) return {};
        gameAttachment.gameWindow = again; // read by the render thread alone from here on
        area = readGameClientArea(again);
    }
    if (!area) return {};
    // A DPI-aware game keeps its size in pixels on a monitor of another scaling, so a move may need a new
    // font; and the user may change a monitor's scaling under a game that stays where it is.
    const bool dpiChanged = gamePlaceState.dpiChanged.exchange(false, std::memory_order_acq_rel);
    if (!dpiChanged && sameRect(*area, turns.place->rect)) return {};
    const OverlayPlace now{*area, dpiAtCorner(*area)};
    if (sameRect(now.rect, turns.place->rect) && now.dpi == turns.place->dpi) return {};
    const bool onlyMoved = sameSize(now.rect, turns.place->rect) && now.dpi == turns.place->dpi;
    return PlaceChange{onlyMoved ? PlaceChange::Move : PlaceChange::NewPlace, now};
}
