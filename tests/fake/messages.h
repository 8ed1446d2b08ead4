// The thread's message queue: posted and sent messages, GetMessageW's order, WM_PAINT and WM_QUIT. What it
// models is in messages.cpp.
#pragma once

#include <deque>

#include "platform/windows_api.h"

namespace fake {

// Thrown by GetMessageW on an empty queue, where the real call would wait for ever: a test that reaches it
// has a loop that would hang.
struct BlocksForever {};

// Thrown by GetMessageW when a window keeps an update region through this many WM_PAINT messages in a row:
// Windows would send WM_PAINT for ever and the loop would never wait.
struct PaintsForever {};
inline constexpr int PAINTS_FOREVER = 1000;

// The queue's part of the world.
struct MessageArea {
    std::deque<win::MSG> messageQueue; // GetMessageW takes from here; on an empty one it throws BlocksForever
    int getMessageErrors = 0;          // this many GetMessageW calls fail with -1 before the queue is read
    int quitPosts = 0;
    int paintsInARow = 0;
};

} // namespace fake
