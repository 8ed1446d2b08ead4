// Entry point of the simulated game client: lays out the game's memory from a scenario, shows the game's
// window, runs the clock and follows the control file until asked to exit.
#include <windows.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "gamesim/game_memory_win32.h"
#include "gamesim/scenario.h"

namespace {

using gamesim::Scenario;

constexpr UINT_PTR clockTimer = 1, controlTimer = 2;
constexpr UINT clockPeriodMs = 50, controlPeriodMs = 100;
constexpr COLORREF background = RGB(0, 90, 40), captionColour = RGB(220, 230, 220);

struct Options {
    std::string scenarioPath, controlPath, readyPath;
    int x = 200, y = 100, width = 1280, height = 720;
    // A client without a window, as one of the last match still exiting, or a launcher's helper of the
    // game's name: its memory is laid out all the same.
    bool noWindow = false;
};

Scenario scenario;
Options options;
std::string controlText; // the control file as last seen; only a change is a request
unsigned leftClicks = 0; // lets a test see whether a click on the overlay passed through to the game

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "gamesim: %s\n", message.c_str());
    std::fflush(stderr);
    ExitProcess(2);
}

void warnSkipped(const gamesim::TextRequests& requests, const std::string& source) {
    for (std::string_view line : requests.skippedLines)
        std::fprintf(stderr, "gamesim: %s: skipped line \"%.*s\"\n", source.c_str(), int(line.size()),
                     line.data());
    std::fflush(stderr);
}

// Nothing when the file cannot be opened.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "X,Y,WIDTH,HEIGHT", all four whole integers, the size positive.
bool parseWindow(std::string_view text, Options& o) {
    int values[4];
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        const auto [next, error] = std::from_chars(at, end, values[i]);
        if (error != std::errc{}) return false;
        at = next;
        if (i < 3) {
            if (at == end || *at != ',') return false;
            ++at;
        }
    }
    if (at != end || values[2] <= 0 || values[3] <= 0) return false;
    o.x = values[0], o.y = values[1], o.width = values[2], o.height = values[3];
    return true;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--no-window") {
            o.noWindow = true;
            continue;
        }
        if (i + 1 >= argc) fail("missing value after " + std::string(name));
        const char* value = argv[++i];
        if (name == "--scenario")
            o.scenarioPath = value;
        else if (name == "--control")
            o.controlPath = value;
        else if (name == "--ready")
            o.readyPath = value;
        else if (name == "--window") {
            if (!parseWindow(value, o)) fail("--window wants X,Y,WIDTH,HEIGHT, not " + std::string(value));
        } else
            fail("unknown option " + std::string(name) +
                 " (known: --scenario PATH --control PATH --ready PATH --window X,Y,WIDTH,HEIGHT "
                 "--no-window)");
    }
    return o;
}

void pollControl(HWND window) {
    const std::string text = readFile(options.controlPath).value_or("");
    if (text == controlText) return;
    controlText = text;

    Scenario next = scenario;
    const gamesim::TextRequests requests = gamesim::applyScenarioText(text, next);
    warnSkipped(requests, options.controlPath);
    if (requests.exitCode) ExitProcess(static_cast<UINT>(*requests.exitCode));
    // A clock set anew starts from its value; a clock let go again runs on from where it stood.
    const bool clockLetGo = scenario.clockStill && !next.clockStill;
    scenario = next;
    gamesim::writeScenario(scenario);
    if (requests.clockGiven)
        gamesim::restartClock(scenario.clockSeconds);
    else if (clockLetGo)
        gamesim::restartClock(gamesim::clockValue());
    // Tells a waiting test that the new values are in memory, and when: the tick count is the clock of
    // Wine's timestamped trace, so a benchmark can set it against the overlay's presented frames. Written
    // whole under another name first, like the ready file.
    const DWORD writtenAt = GetTickCount();
    InvalidateRect(window, nullptr, TRUE);
    const std::string applied = options.controlPath + ".applied", temporary = applied + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "tick=" << static_cast<unsigned long>(writtenAt) << '\n';
    }
    MoveFileExA(temporary.c_str(), applied.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, captionColour);
    // Bottom right: the overlay covers the top left of this window.
    RECT lines = client;
    InflateRect(&lines, -16, -16);
    char text[96];
    std::snprintf(text, sizeof text, "simulated game client\n%s",
                  scenario.targetPresent ? "target: present" : "target: none");
    RECT measured = lines;
    DrawTextA(dc, text, -1, &measured, DT_RIGHT | DT_CALCRECT);
    lines.top = lines.bottom - (measured.bottom - measured.top);
    DrawTextA(dc, text, -1, &lines, DT_RIGHT);
    EndPaint(window, &ps);
}

void writeReadyFile(HWND window);

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == clockTimer) {
            if (!scenario.clockStill) gamesim::advanceClock();
        } else if (wParam == controlTimer)
            pollControl(window);
        return 0;
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_LBUTTONDOWN:
        ++leftClicks;
        if (!options.readyPath.empty()) writeReadyFile(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND createGameWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = CreateSolidBrush(background);
    windowClass.lpszClassName = "RiotWindowClass";
    if (!RegisterClassA(&windowClass)) fail("RegisterClassA failed");
    // Without a window of its own, a message-only one keeps the timers going: no search for top-level
    // windows finds it.
    HWND window = options.noWindow
                      ? CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, windowClass.hInstance, nullptr)
                      : CreateWindowExA(0, windowClass.lpszClassName, "League of Legends (TM) Client",
                                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, options.x, options.y, options.width,
                                        options.height, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) fail("CreateWindowExA failed");
    UpdateWindow(window);
    return window;
}

// Written whole under another name first, so a script that sees the file sees all of it; written again
// after every left click, with the new count.
void writeReadyFile(HWND window) {
    const gamesim::GameRoots& r = gamesim::gameRoots();
    char text[256];
    const int length = std::snprintf(
        text, sizeof text,
        "pid=%lu\nbase=0x%08X\nplayerRoot=0x%08X\nclockAddress=0x%08X\n"
        "markerRoot=0x%08X\nwindow=0x%08X\nclicks=%u\n",
        GetCurrentProcessId(), r.moduleBase, r.playerRoot, r.clock, r.markerRoot,
        options.noWindow ? 0u : static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)), leftClicks);
    const std::string temporary = options.readyPath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text, length);
        if (!out.flush()) fail("cannot write " + temporary);
    }
    if (!MoveFileExA(temporary.c_str(), options.readyPath.c_str(), MOVEFILE_REPLACE_EXISTING))
        fail("cannot move " + temporary + " to " + options.readyPath);
}

} // namespace

int main(int argc, char** argv) {
    options = parseOptions(argc, argv);
    if (!options.scenarioPath.empty()) {
        const auto text = readFile(options.scenarioPath);
        if (!text) fail("cannot read " + options.scenarioPath);
        const gamesim::TextRequests requests = gamesim::applyScenarioText(*text, scenario);
        warnSkipped(requests, options.scenarioPath);
        if (requests.exitCode) fail("exit belongs in the control file, not in " + options.scenarioPath);
    }

    if (const std::string problem = gamesim::layOutGameMemory(); !problem.empty()) fail(problem);
    gamesim::writeScenario(scenario);
    gamesim::restartClock(scenario.clockSeconds);

    HWND window = createGameWindow();
    // What the control file holds at start-up is history (perhaps the last run's exit), not a request.
    if (!options.controlPath.empty()) {
        controlText = readFile(options.controlPath).value_or("");
        SetTimer(window, controlTimer, controlPeriodMs, nullptr);
    }
    SetTimer(window, clockTimer, clockPeriodMs, nullptr);
    if (!options.readyPath.empty()) writeReadyFile(window);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
