// The thread's message queue: posted and sent messages, GetMessageW's order, WM_PAINT and WM_QUIT. What it
// models is in messages.cpp.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

// Thrown by GetMessageW on an empty queue, where the real call would wait for ever: a test that reaches it
// has a loop that would hang.
struct BlocksForever {};

// Thrown by GetMessageW when a window keeps an update region through this many WM_PAINT messages in a row:
// Windows would send WM_PAINT for ever and the loop would never wait.
struct PaintsForever {};
inline constexpr int PAINTS_FOREVER = 1000;

// A change of a window asked by another thread without waiting (ShowWindowAsync, SetWindowPos with
// SWP_ASYNCWINDOWPOS): the window's own thread makes it when it next takes messages.
struct QueuedWindowChange {
    win::HWND window;
    std::string call; // as the call log names it
    std::function<void()> make;
};

// A thread that waited for another thread: it changed a window that other thread owns synchronously
// (ShowWindow, SetWindowPos without SWP_ASYNCWINDOWPOS), and Windows sent the change there and waited for
// the answer. The fake makes the change at once, as if that thread answered at once.
struct CrossThreadWait {
    std::thread::id waiting;
    std::string call;
};

// The queue's part of the world.
struct MessageArea {
    std::deque<win::MSG> messageQueue; // GetMessageW takes from here; on an empty one it throws BlocksForever
    int getMessageErrors = 0;          // this many GetMessageW calls fail with -1 before the queue is read
    int quitPosts = 0;
    // How many of the next posts of each message the queue refuses, as a full one refuses them.
    std::map<win::UINT, size_t> refusedPosts;
    int paintsInARow = 0;
    // Made by GetMessageW (and by a menu's own loop) before it takes any message, in the order asked.
    std::deque<QueuedWindowChange> queuedWindowChanges;
    std::vector<CrossThreadWait> crossThreadWaits;
};

// The longest an empty queue waits for another thread's post while the threads run at once: ten times and
// more what any test waits, so only a hang reaches it.
inline constexpr int POST_GUARD_MS = 10000;

} // namespace fake
