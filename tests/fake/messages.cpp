// The thread's message queue. Rules modelled, and where they come from:
// - GetMessageW first makes the changes other threads asked of the thread's windows without waiting (sent
//   messages come before any posted one), then takes posted messages, then input, and WM_QUIT only when
//   nothing else waits before it; with nothing waiting, WM_PAINT for a window with an update region, again
//   until it is valid; it can fail with -1 (GetMessage, WM_PAINT, ShowWindowAsync).
// - TranslateMessage posts the character a key press makes (WM_SYSCHAR for a system key) and answers nonzero
//   for every key message (TranslateMessage).
// - SendMessageW calls the procedure of the program's own windows; the system's Button keeps its check state
//   and font (BM_GETCHECK, BM_SETCHECK, WM_SETFONT, WM_GETFONT).
// - PostMessageW to a window that does not exist fails; a full queue (10,000 posted messages) refuses a post
//   with ERROR_NOT_ENOUGH_QUOTA (PostMessage).
#include "tests/fake/internal.h"

#include <algorithm>

namespace fake {

namespace {

// Posted as TranslateMessage posts: after what is already posted, before a WM_QUIT waiting there.
void postBeforeQuit(const win::MSG& m) {
    std::deque<win::MSG>& posted = os().messageQueue;
    auto quit = std::find_if(posted.begin(), posted.end(),
                             [](const win::MSG& q) { return q.message == win::WM_QUIT; });
    posted.insert(quit, m);
}

} // namespace

// The next message in the order GetMessageW takes them: posted messages, then keyboard input, then a
// WM_QUIT that waits at the front. False when nothing waits.
bool nextQueued(win::MSG& m) {
    while (!os().queuedWindowChanges.empty()) {
        const QueuedWindowChange change = std::move(os().queuedWindowChanges.front());
        os().queuedWindowChanges.pop_front();
        change.make();
    }
    std::deque<win::MSG>& posted = os().messageQueue;
    std::deque<win::MSG>& input = os().inputQueue;
    if (!posted.empty() && (posted.front().message != win::WM_QUIT || input.empty())) {
        m = posted.front();
        posted.pop_front();
        return true;
    }
    if (input.empty()) return false;
    m = input.front();
    input.pop_front();
    takeInput(m);
    return true;
}

} // namespace fake

namespace win {

void PostQuitMessage(int exitCode) {
    fake::record("PostQuitMessage", exitCode);
    ++os().quitPosts;
    MSG quit{};
    quit.message = WM_QUIT;
    quit.wParam = static_cast<WPARAM>(exitCode);
    os().messageQueue.push_back(quit);
}

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    fake::record("GetMessageW", window, filterMin, filterMax);
    if (os().getMessageErrors > 0) {
        --os().getMessageErrors;
        return -1; // the record is left as it was
    }
    if (MSG next{}; fake::nextQueued(next)) {
        os().paintsInARow = 0;
        *msg = next;
        return msg->message == WM_QUIT ? 0 : 1;
    }
    // With nothing waiting, a window of the thread that has something to paint gets WM_PAINT, again and again
    // until its update region is valid.
    for (const fake::CreatedWindow& w : os().windows) {
        if (w.destroyed || !w.needsPaint || !os().isVisible(w.handle)) continue;
        if (++os().paintsInARow >= fake::PAINTS_FOREVER) throw fake::PaintsForever{};
        *msg = MSG{};
        msg->hwnd = w.handle;
        msg->message = fake::WM_PAINT;
        return 1;
    }
    throw fake::BlocksForever{};
}

// A key press makes the character it types, posted for the same window: WM_SYSCHAR for a system key. The
// answer is nonzero for every key message, whether or not a character was made, as documented.
BOOL TranslateMessage(const MSG* msg) {
    fake::record("TranslateMessage", msg->message);
    if (!fake::isKeyMessage(msg->message) || msg->message == WM_CHAR || msg->message == WM_SYSCHAR)
        return FALSE;
    if (const WPARAM character = fake::characterOf(static_cast<int>(msg->wParam));
        character != 0 && fake::isKeyDown(*msg)) {
        MSG made = *msg;
        made.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        made.wParam = character;
        fake::postBeforeQuit(made);
    }
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    fake::record("DispatchMessageW", msg->hwnd, msg->message);
    return fake::callWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    fake::record("SendMessageW", window, message, wParam, lParam);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr) return 0;
    // A window of the program's own classes gets the message in its procedure, as Windows sends it.
    if (fake::classProcedure(w->className) != nullptr)
        return fake::callWindowProc(window, message, wParam, lParam);
    if (message == BM_GETCHECK) return static_cast<LRESULT>(w->checkState);
    if (message == BM_SETCHECK) w->checkState = wParam;
    if (message == WM_SETFONT) w->font = reinterpret_cast<HFONT>(wParam);
    if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(w->font);
    return 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    fake::record("PostMessageW", window, message, wParam, lParam);
    const fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return FALSE; // a window that does not exist gets nothing
    if (auto refused = os().refusedPosts.find(message);
        refused != os().refusedPosts.end() && refused->second > 0) {
        --refused->second;
        fake::setLastError(fake::ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    MSG posted{};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    os().messageQueue.push_back(posted);
    return TRUE;
}

} // namespace win
