// When the lines cannot show, the player is told why, once, at a moment that does not take the game from
// them: a game in exclusive fullscreen (every other program's device stays lost while it runs so), or no
// Direct3D device at all. The render thread only watches and asks; the UI thread shows the boxes.
#pragma once

#include <atomic>
#include <string>

#include "overlay/follow_player.h"
#include "overlay/turn_pace.h"
#include "platform/windows_api.h"

inline constexpr const char* ADVICE_CAPTION = "提示";
// The game runs in exclusive fullscreen: what helps is a window mode the overlay can lie over.
inline constexpr const char* EXCLUSIVE_FULLSCREEN_TEXT =
    "游戏正以全屏（独占）模式运行，叠加层无法显示在游戏上面。请在游戏的视频设置里把窗口模式改为“无边框”或“窗"
    "口”"
    "。";

// About three seconds of lost turns with the game in front, counted in turns: a loss that long while the
// player is in the game is the game's own exclusive fullscreen, not a locked screen or a mode change.
inline constexpr unsigned EXCLUSIVE_FULLSCREEN_TURNS = 3000 / LOST_TURN_MS;

// The watch's one record. Its default values are the start state: the program starts with a
// default-constructed record, and the tests' reset makes a fresh one in its place.
struct UnseenLinesState {
    // The window that owns every box of this program (the main window), set on the UI thread when it is made.
    win::HWND adviceOwner = nullptr;
    // What the repair's latest TestCooperativeLevel answered, written by the UI thread.
    std::atomic<win::HRESULT> latestCooperativeLevel{win::D3D_OK};
    // The render thread's own: lost turns in a row with the game in front, whether the game is taken to be
    // in exclusive fullscreen, and whether the advice was asked for (once a run).
    unsigned lostTurnsInFront = 0;
    bool exclusiveFullscreen = false;
    bool windowModeAdviceAsked = false;
    // The UI thread's: whether a device that could not be made anew was told (once a run, after the device's
    // work).
    bool noDeviceTold = false;
};
extern UnseenLinesState unseenLines;

// Render thread, on each lost turn; `lostTurn` counts the turns of this loss from 1. Counts the turn when the
// repair last heard D3DERR_DEVICELOST (not D3DERR_DEVICENOTRESET, which it resets at once) and the game's
// window is the foreground window now; a turn that does not count ends the run.
void watchLostTurn(unsigned lostTurn);

// Render thread, on each turn once it knows who is in front: asks `overlay`'s thread for the advice on
// window modes when the game is taken to be in exclusive fullscreen and the player is no longer in it.
void adviseWhenThePlayerLeft(win::HWND overlay, InFront inFront);

// What the player is told when no device can be made (`created` is what creating it answered): the advice
// on window modes while a full-screen Direct3D application runs, which keeps other programs from making
// devices; otherwise the code and what may help.
std::string noDeviceText(win::HRESULT created);

// UI thread: a box that stays until the player has read it, owned by adviceOwner.
void showAdvice(const std::string& text);
