// The watch for a game in exclusive fullscreen, and the boxes that tell the player why the lines cannot show.
#include "overlay/unseen_lines.h"

#include <cstdio>

#include "gameaccess/game_client.h"
#include "overlay/overlay_messages.h"
#include "platform/wide_text.h"

UnseenLinesState unseenLines;

namespace {

// A query that fails, or a system without it, tells nothing: the count decides alone.
bool shellReportsExclusiveFullscreen() {
    win::QUERY_USER_NOTIFICATION_STATE state{};
    return win::SHQueryUserNotificationState(&state) == win::S_OK &&
           state == win::QUNS_RUNNING_D3D_FULL_SCREEN;
}

} // namespace

void watchLostTurn(unsigned lostTurn) {
    UnseenLinesState& s = unseenLines;
    if (s.windowModeAdviceAsked) return; // once a run: nothing more to learn
    if (lostTurn == 1) s.lostTurnsInFront = 0;
    // The foreground now, not as the turn's look at the player kept it: on the lock screen, at a UAC prompt
    // or at Ctrl+Alt+Del there is none.
    const bool counts = s.latestCooperativeLevel.load(std::memory_order_acquire) == win::D3DERR_DEVICELOST &&
                        gameAttachment.gameWindow != nullptr &&
                        win::GetForegroundWindow() == gameAttachment.gameWindow;
    if (!counts) {
        s.lostTurnsInFront = 0;
        return;
    }
    ++s.lostTurnsInFront;
    if (s.exclusiveFullscreen) return;
    s.exclusiveFullscreen =
        s.lostTurnsInFront >= EXCLUSIVE_FULLSCREEN_TURNS || shellReportsExclusiveFullscreen();
}

void adviseWhenThePlayerLeft(win::HWND overlay, InFront inFront) {
    UnseenLinesState& s = unseenLines;
    if (!s.exclusiveFullscreen || s.windowModeAdviceAsked || inFront == InFront::Game) return;
    // Asked again next turn if the queue refused it.
    s.windowModeAdviceAsked = win::PostMessageW(overlay, WM_ADVISE_WINDOW_MODE, 0, 0) != win::FALSE;
}

std::string noDeviceText(win::HRESULT created) {
    if (shellReportsExclusiveFullscreen()) return EXCLUSIVE_FULLSCREEN_TEXT;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(created));
    return std::string("无法创建 Direct3D 9 设备（错误 ") + code +
           "），叠加层无法显示。请更新显卡驱动；通过远程桌面运行时无法使用。";
}

void showAdvice(const std::string& text) {
    win::MessageBoxW(unseenLines.adviceOwner, WideText(text), WideText(ADVICE_CAPTION), win::MB_OK);
}
