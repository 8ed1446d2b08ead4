// The fake's world and its bookkeeping: the one Os, the call log, calls scripted to fail, world changes made
// just before a given call, functions a system lacks, and handles. The per-area rules are in the area files.
#include "tests/fake/internal.h"

#include <condition_variable>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
extern "C" {
void AnnotateIgnoreSyncBegin(const char* file, int line);
void AnnotateIgnoreSyncEnd(const char* file, int line);
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}
#endif

namespace fake {

namespace {

Os* current = nullptr;
bool callLogOn = true;
bool atOnce = false;

std::mutex world;
std::condition_variable_any posted;
thread_local int depth = 0; // calls of the fake this thread is inside

void hiddenFromSanitizer(bool hidden) {
#if defined(__SANITIZE_THREAD__)
    if (hidden) {
        AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    } else {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
        AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
    }
#else
    (void)hidden;
#endif
}

void enter() {
    if (depth++ > 0) return;
    hiddenFromSanitizer(true);
    world.lock();
}

void leave() {
    if (--depth > 0) return;
    world.unlock();
    hiddenFromSanitizer(false);
}

} // namespace

Held::Held() : owns(atOnce) {
    if (owns) enter();
}

Held::~Held() {
    if (owns) leave();
}

Held hold() {
    return Held();
}

LetGo::LetGo() : saved(atOnce ? depth : 0) {
    if (saved == 0) return;
    depth = 1;
    leave();
}

LetGo::~LetGo() {
    if (saved == 0) return;
    enter();
    depth = saved;
}

bool waitForPost(int guardMs) {
    if (!atOnce || depth == 0) return false;
    return posted.wait_for(world, std::chrono::milliseconds(guardMs)) == std::cv_status::no_timeout;
}

void postMade() {
    if (atOnce) posted.notify_all();
}

void runThreadsAtOnce(bool on) {
    atOnce = on;
}

bool threadsRunAtOnce() {
    return atOnce;
}

// Counts this call of `function` and makes the world changes scripted for it, before the call does anything.
void makeWorldChanges(const char* function) {
    Os& world = os();
    auto counted = world.callCounts.find(std::string_view(function));
    if (counted == world.callCounts.end()) counted = world.callCounts.emplace(function, 0).first;
    const size_t nth = ++counted->second;
    std::vector<std::function<void(Os&)>> due; // a change may script further ones
    for (const WorldChange& c : world.worldChanges)
        if (c.nth == nth && c.function == function) due.push_back(c.change);
    for (const auto& change : due)
        change(world);
}

// Whether this call of `function` was scripted to fail.
bool failsNow(const char* function) {
    const size_t nth = ++os().functionCalls[function];
    auto it = os().failures.find(function);
    return it != os().failures.end() && (it->second.count(0) || it->second.count(nth));
}

void setLastError(win::DWORD error) {
    os().lastErrors[std::this_thread::get_id()] = error;
}

// A function the fake system lacks: the binding finds nothing to call, so no call is logged.
bool absent(const char* function) {
    return os().absentFunctions.count(function) != 0;
}

Os& os() {
    if (current == nullptr) current = new Os();
    return *current;
}

void reset() {
    delete current;
    current = new Os();
}

void setCallLog(bool on) {
    callLogOn = on;
}

bool callLogIsOn() {
    return callLogOn;
}

win::HANDLE Os::newHandle() {
    nextHandle += 4;
    return reinterpret_cast<win::HANDLE>(nextHandle);
}

std::vector<std::string> Os::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0) found.push_back(c);
    return found;
}

size_t Os::countCalls(const std::string& prefix) const {
    return callsStartingWith(prefix).size();
}

} // namespace fake
