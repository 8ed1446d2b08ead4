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

// The attach's boxes (caption "提示", 2000 ms) when the game runs but cannot be read: nothing is started, and
// a later press tries again.
// The window, its owner among the game's processes, or the module is missing: the game is still starting, or
// not in a match.
inline constexpr const char* GAME_NOT_READY_TEXT =
    "游戏已在运行，但还读取不到对局的数据。请进入对局后再点一次“初始化”。";
// The game let itself be opened, but its memory cannot be read (or listed): something blocks the reads.
inline constexpr const char* READING_BLOCKED_TEXT =
    "游戏已在运行，但游戏的保护或安全软件拦截了本程序读取它的数据。如是安全软件拦截，请在其中允许本程序后再点"
    "“初始化”。";
// The game refuses to be opened, and this program is not elevated.
inline constexpr const char* READING_REFUSED_TEXT =
    "游戏以更高的权限运行，本程序读取不到它的数据。请用“以管理员身份运行”启动本程序。";
// The game refuses to be opened although this program is elevated: the game is protected, another account
// started it, or a security product denies the open; more rights do not help.
inline constexpr const char* READING_PROTECTED_TEXT = "游戏受到保护、由另一个账户启动，或安全软件阻止了读取，"
                                                      "本程序读取不到它的数据。本程序已经以管理员身份运行，"
                                                      "以管理员身份运行也解决不了这个问题。";
// The game is a 64-bit process: this 32-bit program can never read it, whatever the player does.
inline constexpr const char* SIXTY_FOUR_BIT_GAME_TEXT =
    "游戏客户端是 64 位的，本程序只能读取 32 位游戏客户端的数据，再点“初始化”也没有用。";

// What the lookups learnt beyond the record.
struct GameLookup {
    bool moduleListingRefused = false; // Windows refused to list the game's modules
    bool sixtyFourBit = false;         // the game is a 64-bit process
};

// Fills gameAttachment: the game's window, the process that owns it (when it has the game's name), its
// module base, and the player and clock roots. Each lookup's result is stored as it comes, 0 included; the
// attach then decides whether that is enough.
GameLookup locateGame();

// The box that stops the attach after locateGame, or null when everything the overlay reads with was found
// and a first read of the game works.
const char* whatStopsTheAttach(const GameLookup& lookup);

void attachToGame();
[[noreturn]] void onMainWindowDestroyed();
