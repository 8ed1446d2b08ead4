// Overlay window creation and its message handling.
#include "overlay/overlay_window.h"

#include "figures/numbers.h"
#include "gameaccess/game_client.h"
#include "overlay/device_handoff.h"
#include "overlay/game_place.h"
#include "overlay/overlay_messages.h"
#include "overlay/renderer.h"
#include "overlay/see_through.h"
#include "overlay/unseen_lines.h"
#include "platform/wide_text.h"

OverlayWindowState overlayWindowState;
int32_t& overlayLeft = overlayWindowState.overlayLeft;
int32_t& overlayTop = overlayWindowState.overlayTop;
int32_t& overlayWidth = overlayWindowState.overlayWidth;
int32_t& overlayHeight = overlayWindowState.overlayHeight;
win::HWND& overlayWindow = overlayWindowState.overlayWindow;
win::MSG& messageRecord = overlayWindowState.messageRecord;

namespace {

// Set only while giveUpOverlay destroys the window.
bool givingUpOverlay = false;

// Replaces the creation-time extended style: layered, mouse-transparent, top-most, tool window, control
// parent.
constexpr win::LONG overlayExtendedStyle = 0x000900A8;

// The window menu (Alt+Space) and the system's own commands must not minimise the overlay (an iconic tool
// window has no taskbar button to bring it back), nor maximise, size or move it (Direct3D would stretch the
// back buffer and the lines would blur and move). Restore still works, for an overlay changed some other
// way; Close still closes it.
bool ignoredWindowCommand(win::WPARAM command) {
    switch (command & win::SC_COMMAND_MASK) {
    case win::SC_MINIMIZE:
    case win::SC_MAXIMIZE:
    case win::SC_SIZE:
    case win::SC_MOVE:
        return true;
    default:
        return false;
    }
}

} // namespace

bool measureGameWindow() {
    const std::optional<OverlayPlace> place = placeAtAttach();
    if (!place) return false;
    const win::RECT& rect = place->rect;
    overlayLeft = rect.left, overlayTop = rect.top;
    overlayWidth = toInt32(static_cast<double>(rect.right) - rect.left);
    overlayHeight = toInt32(static_cast<double>(rect.bottom) - rect.top);
    return true;
}

win::IDirect3DDevice9* createOverlay(int32_t width, int32_t height, FrameRoutine frameRoutine,
                                     win::HWND* window) {
    const WideText name(OVERLAY_CLASS_NAME);
    win::WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass; // 48 in the 32-bit program
    windowClass.style = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS;
    windowClass.lpfnWndProc = overlayWindowProc;
    windowClass.hbrBackground = reinterpret_cast<win::HBRUSH>(intptr_t{win::COLOR_BTNFACE + 1});
    windowClass.lpszClassName = name;
    win::RegisterClassExW(&windowClass);

    const win::DWORD style =
        win::WS_POPUP | win::WS_CLIPCHILDREN | win::WS_SYSMENU | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX;
    const win::DWORD exStyle = win::WS_EX_APPWINDOW | win::WS_EX_TOOLWINDOW;
    win::HWND created = win::CreateWindowExW(exStyle, name, name, style, overlayLeft, overlayTop, width,
                                             height, nullptr, nullptr, nullptr, nullptr);
    // Only the z-order changes: the flags make the position and size ignored.
    win::SetWindowPos(created, win::HWND_TOPMOST, 100, 100, width, height,
                      win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
    win::SetWindowLongW(created, win::GWL_EXSTYLE, overlayExtendedStyle);
    win::SetLayeredWindowAttributes(created, 0, 255, win::LWA_ALPHA);
    // Over a minimised game there is nothing to lie over: made hidden, shown when the game is restored.
    if (!gamePlaceState.startsHidden) {
        win::ShowWindow(created, win::SW_SHOWNORMAL);
        win::UpdateWindow(created);
    }
    // Glass over the whole client area; with the transparent clear colour this lets the game show through.
    extendGlass(created, width, height);
    *window = created;
    return startRenderer(created, width, height, frameRoutine);
}

win::LRESULT WINAPI_CALL overlayWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                           win::LPARAM lParam) {
    // An overlay given up at its creation had no render thread and no loop of its own to end.
    if (message == win::WM_DESTROY && givingUpOverlay) return 0;
    if (message == win::WM_DESTROY) {
        overlayGone(); // nothing is drawn or presented to it any more
        win::PostQuitMessage(0);
        return 0;
    }
    if (message == WM_DEVICE_REQUEST) {
        serveDeviceRequest();
        return 0;
    }
    if (message == WM_ADVISE_WINDOW_MODE) {
        showAdvice(EXCLUSIVE_FULLSCREEN_TEXT);
        return 0;
    }
    // The back buffer covers the whole client area at the next Present; an erase with the class's brush
    // would wash the game grey until then, at every new size.
    if (message == win::WM_ERASEBKGND) return 1;
    // The suggested rectangle is not taken: the overlay's place is always the game's client area. The overlay
    // lies on the game's monitor, so this also says that monitor's scaling changed: the render thread reads
    // the DPI there again and has the font made for it.
    if (message == win::WM_DPICHANGED) {
        gamePlaceState.dpiChanged.store(true, std::memory_order_release);
        return 0;
    }
    if (message == win::WM_SYSCOMMAND && ignoredWindowCommand(wParam)) return 0;
    if (message == win::WM_DWMCOMPOSITIONCHANGED) {
        extendGlassAgain(window);
        return 0;
    }
    return win::DefWindowProcW(window, message, wParam, lParam);
}

void giveUpOverlay() {
    givingUpOverlay = true;
    win::DestroyWindow(overlayWindow);
    givingUpOverlay = false;
    overlayWindow = nullptr;
}

void runMessageLoop() {
    // -1 is an error that leaves no message in the record; with no window filter it would only repeat, so it
    // ends the loop as WM_QUIT does rather than dispatching a stale record for ever.
    while (win::GetMessageW(&messageRecord, nullptr, 0, 0) > 0) {
        win::TranslateMessage(&messageRecord);
        win::DispatchMessageW(&messageRecord);
    }
}
