// The fake's world and its bookkeeping: the one Os, the call log, calls scripted to fail, world changes made
// just before a given call, functions a system lacks, and handles. The per-area rules are in the area files.
#include "tests/fake/internal.h"

namespace fake {

namespace {

Os* current = nullptr;
bool callLogOn = true;

} // namespace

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
