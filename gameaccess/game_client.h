// What the program assumes of the game client: its names, and the record of what the attach found.
#pragma once

#include <cstdint>

#include "platform/windows_api.h"

using ProcessId = uint32_t;     // 0 means none
using RemoteAddress = uint32_t; // sums with offsets wrap modulo 2^32

inline constexpr const char* GAME_PROCESS_NAME = "League of Legends.exe";
inline constexpr const char* GAME_MODULE_NAME = "League of Legends.exe";
inline constexpr const char* GAME_WINDOW_CLASS = "RiotWindowClass";
inline constexpr const char* GAME_WINDOW_TITLE = "League of Legends (TM) Client";

// Written once by the UI thread during the attach, before the render thread starts; read-only afterwards.
struct GameAttachment {
    ProcessId gameProcessId = 0;
    win::HWND gameWindow = nullptr;
    RemoteAddress gameModuleBase = 0;
    RemoteAddress playerRoot = 0;
    RemoteAddress clockAddress = 0;
};

extern GameAttachment gameAttachment;
