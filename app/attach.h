// The attach sequence behind "初始化", and what happens when the main window goes away.
#pragma once

#include "platform/windows_api.h"

// The three talent radio boxes, filled in by the main window.
struct TalentRadios {
    win::HWND maxHealthBonus = nullptr; // "砍倒"
    win::HWND lowHealthBonus = nullptr; // "致命一击"
    win::HWND noTalent = nullptr;       // "没带以上天赋"
};

// The attach's one record. Its default values are the start state: the program starts with a
// default-constructed record, and the tests' reset assigns a fresh one. Each name below is one of its fields.
struct AttachState {
    TalentRadios talentRadios;
    // True once an attach has gone past the game check; later presses are then ignored.
    bool attachedToGame = false;
};
extern AttachState attachState;
extern TalentRadios& talentRadios;
extern bool& attachedToGame;

// Shown at the attach when the game refuses to be read.
inline constexpr const char* READING_REFUSED_TEXT =
    "游戏以更高的权限运行，本程序读取不到它的数据。请用“以管理员身份运行”启动本程序。";

// Fills gameAttachment: the game's process, window and module base, and the player and clock roots.
void locateGame();

void attachToGame();
[[noreturn]] void onMainWindowDestroyed();
