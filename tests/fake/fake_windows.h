// A scriptable, in-memory stand-in for the operating system behind platform/windows_api.h: processes with
// names, modules and memory; top-level windows; windows and classes the program creates; message boxes;
// a message queue; the local clock; a recording Direct3D device and font. Every call is logged with its
// arguments (unless the log is switched off), and the handles the program holds open are tracked.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

// Thrown by TerminateProcess on the own process and by ExitProcess: the call "does not return".
struct ProcessTerminated {
    win::UINT exitCode;
};

// Which call ended the own process, with the handle it was given (null for ExitProcess).
struct Ending {
    std::string call;
    win::HANDLE process;
    win::UINT exitCode;
};

// Thrown by GetMessageW on an empty queue, where the real call would wait for ever: a test that reaches it
// has a loop that would hang.
struct BlocksForever {};

// Thrown by an ANSI function given a window of the wide kind. Every window the program makes is wide (made
// through the wide functions); Windows would convert the message's texts through the system's code page and
// garble them.
struct MixedKinds {
    std::string function;
};

// Thrown by a method called on a null object, where Windows would crash.
struct NullObjectCall {
    std::string method;
};

// Thrown by GetMessageW when a window keeps an update region through this many WM_PAINT messages in a row:
// Windows would send WM_PAINT for ever and the loop would never wait.
struct PaintsForever {};
inline constexpr int PAINTS_FOREVER = 1000;

// Messages, hit-test codes and window-position values the default window procedure and the tests use,
// beyond what the program itself needs.
inline constexpr win::UINT WM_PAINT = 0x000F;
inline constexpr win::UINT WM_ERASEBKGND = 0x0014;
inline constexpr win::UINT WM_SETCURSOR = 0x0020;
inline constexpr win::UINT WM_NCHITTEST = 0x0084;
inline constexpr win::UINT WM_NCACTIVATE = 0x0086;
inline constexpr win::UINT WM_MOUSEMOVE = 0x0200;
inline constexpr win::LRESULT HTERROR = -2;
inline constexpr win::LRESULT HTNOWHERE = 0;
inline constexpr win::LRESULT HTCLIENT = 1;
inline constexpr win::LRESULT HTCAPTION = 2;
inline constexpr win::LRESULT HTSYSMENU = 3;
inline constexpr win::LRESULT HTBORDER = 18;
inline constexpr win::LRESULT HTCLOSE = 20;
inline const win::HWND HWND_NOTOPMOST = reinterpret_cast<win::HWND>(intptr_t{-2});
inline constexpr win::DWORD LWA_COLORKEY = 0x1;
inline constexpr win::DWORD WS_BORDER = 0x00800000;
inline constexpr win::DWORD WS_DLGFRAME = 0x00400000;
// Brush values up to this one are a system colour's index plus 1.
inline constexpr uintptr_t SYSTEM_COLOURS = 31;
// Classic metrics: the fixed frame of a captioned window, and its caption bar.
inline constexpr int FRAME_WIDTH = 3;
inline constexpr int CAPTION_HEIGHT = 19;
// The non-client area of a captioned window at 96 DPI: its fixed frame and its caption bar, each counting the
// one-pixel border line, which stays one pixel at every DPI while the rest scales. The classic frame (Wine's
// too), and Windows 10's taller caption.
struct FrameMetrics {
    int frame, caption;
};
inline constexpr FrameMetrics CLASSIC_FRAME{FRAME_WIDTH, CAPTION_HEIGHT};
inline constexpr FrameMetrics WINDOWS_10_FRAME{3, 23};
// How the program's windows are DPI aware. Per-monitor v2 windows have their non-client area drawn for their
// own DPI and are asked their size before a DPI change (WM_GETDPISCALEDSIZE); v1 windows (Windows 8.1, and
// Windows 10 before 1703) keep it drawn for the system DPI, the one at log-on, and are asked nothing.
enum class DpiAwareness { PerMonitorV2, PerMonitorV1 };
// The cursor LoadCursorW gives for the arrow (IDC_ARROW); each other system cursor has a handle of its own.
inline constexpr uintptr_t ARROW_CURSOR = 0xC0C0;
inline constexpr win::DWORD PROCESS_VM_READ = 0x0010;
inline constexpr win::HRESULT E_HANDLE = static_cast<win::HRESULT>(0x80070006u);
inline constexpr win::HRESULT E_INVALIDARG = static_cast<win::HRESULT>(0x80070057u);
// Where the own executable is loaded: its module handle.
inline constexpr uintptr_t OWN_MODULE = 0x00400000;
inline constexpr win::HRESULT E_OUTOFMEMORY = static_cast<win::HRESULT>(0x8007000Eu);
// The own process as snapshots list it, and the errors the snapshot functions leave.
inline constexpr const char* OWN_IMAGE_NAME = "talent-overlay.exe";
inline constexpr win::DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr win::DWORD ERROR_BAD_LENGTH = 24;
inline constexpr win::HRESULT DWM_E_COMPOSITIONDISABLED = static_cast<win::HRESULT>(0x80263001u);

// A monitor: its rectangle on the virtual screen and its DPI. The first one is the primary monitor, whose
// top-left corner is (0, 0).
struct Monitor {
    win::RECT rect;
    win::UINT dpi;
};

// The functions newer than Windows 7 that the program may find missing. Os::absentFunctions lists those
// the fake system lacks; WINDOWS_7 is all of them.
inline const std::set<std::string> WINDOWS_7 = {
    "GetDpiForWindow",  "GetDpiForSystem",      "SystemParametersInfoForDpi", "GetSystemMetricsForDpi",
    "GetDpiForMonitor", "InitCommonControlsEx", "AdjustWindowRectExForDpi",   "SetDefaultDllDirectories"};
// Windows 8.1: the monitor's DPI through shcore, nothing of Windows 10's.
inline const std::set<std::string> WINDOWS_8_1 = {"GetDpiForWindow", "GetDpiForSystem",
                                                  "SystemParametersInfoForDpi", "GetSystemMetricsForDpi",
                                                  "AdjustWindowRectExForDpi"};

// A font made by CreateFontIndirectW, as it was asked for.
struct GdiFont {
    win::HFONT handle;
    win::LOGFONTW log;
    bool deleted = false;
};

// What LoadImageW was asked for, and what it gave (null for a resource the executable lacks).
struct ImageLoad {
    win::HANDLE handle;
    win::HINSTANCE instance;
    uintptr_t resourceId;
    win::UINT type;
    int width, height;
    win::UINT flags;
    bool destroyed = false; // by DestroyIcon
};

struct Module {
    std::string name;
    uint32_t base;
};

// Region start -> bytes. Built on the owning Os's pool (see Os::nodes) by addProcess.
using ProcessMemory = std::pmr::map<uint32_t, std::pmr::vector<uint8_t>>;

struct Process {
    win::DWORD id;
    std::string imageName;
    std::vector<Module> modules;
    ProcessMemory memory;
    // Rights this process refuses the program: OpenProcess asking any of them fails with ERROR_ACCESS_DENIED,
    // and so does a module snapshot, which needs query and read rights. A process running elevated, or a
    // protected one, refuses a program that is not elevated every right (EVERY_RIGHT).
    win::DWORD deniedRights = 0;
};
inline constexpr win::DWORD EVERY_RIGHT = 0xFFFFFFFF;
inline constexpr win::DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr win::DWORD PROCESS_QUERY_INFORMATION = 0x0400;

struct TopLevelWindow {
    win::HWND handle;
    std::string className;
    std::string title;
    win::RECT rect;
};

// What SetLayeredWindowAttributes was given.
struct LayeredAttributes {
    win::COLORREF colourKey;
    win::BYTE alpha;
    win::DWORD flags;
};

// The effect of a show command: hidden; shown in its normal place and size (and activated); minimised;
// maximised; shown without being activated.
enum class Shown { Hidden, Normal, Minimised, Maximised, NormalNotActivated };

struct CreatedWindow {
    win::HWND handle;
    win::DWORD exStyle; // WS_EX_TOPMOST follows the z-order (creation, SetWindowPos), not SetWindowLongW
    std::u16string className; // as Windows received them
    std::u16string title;
    win::DWORD style;        // WS_VISIBLE follows ShowWindow
    int x, y, width, height; // relative to the parent's client area
    win::HWND parent;
    uintptr_t menu;
    bool enabled = true;
    bool destroyed = false;
    win::WPARAM checkState = 0;
    // A non-empty update region, and whether BeginPaint must erase it first. Set when the window is shown;
    // cleared when WM_PAINT reaches the default procedure.
    bool needsPaint = false, needsErase = false;
    // What ShowWindow last made of the window (a window created with WS_VISIBLE starts shown normally).
    Shown shown = Shown::Hidden;
    // The system colour (COLOR_...) the default procedure last erased the background with: the class brush,
    // whose value is that index plus 1.
    std::optional<int> erasedWithColour = std::nullopt;
    // Set by SetLayeredWindowAttributes; forgotten when WS_EX_LAYERED is taken away or set anew.
    std::optional<LayeredAttributes> layered = std::nullopt;
    std::optional<win::MARGINS> glass = std::nullopt; // what DwmExtendFrameIntoClientArea accepted
    // The DPI of the monitor that shows the window (a child's is its parent's), and the font WM_SETFONT gave.
    win::UINT dpi = 96;
    win::HFONT font = nullptr;
    // The icons WM_SETICON gave it (null: it shows its class's).
    win::HICON bigIcon = nullptr, smallIcon = nullptr;
    bool destroying = false; // between DestroyWindow and the end of its WM_DESTROY
    // The place and size a minimised or maximised window goes back to when it is restored.
    std::optional<win::RECT> normalPlace = std::nullopt;
};

struct MessageBoxShown {
    win::HWND owner;
    std::u16string text;
    std::u16string caption;
    win::UINT type;
    win::WORD languageId;
    win::DWORD timeoutMs;
};

struct TextDraw {
    std::u16string text; // up to the terminating zero when the count is -1
    win::RECT box;
    win::D3DCOLOR colour;
    win::INT count;
    win::DWORD format;
    bool withSprite;
};

struct FontCreation {
    win::INT height;
    win::UINT width, weight, mipLevels;
    win::BOOL italic;
    win::DWORD charSet, outputPrecision, quality, pitchAndFamily;
    std::u16string faceName;
};

// The states of a Direct3D 9 device. Operational -> Lost when Windows takes the device away; Lost ->
// NotReset when it may be reset; NotReset (or Operational) -> Operational only by a successful Reset. A
// failed Reset leaves a device Lost unless it was NotReset.
enum class DeviceState { Operational, Lost, NotReset };

// A scripted move of the device's state, made just before the nth call (counted from 1) of a device method
// ("Present", "TestCooperativeLevel", "Reset", "Clear", ...). Scripts move the state; the device answers
// from it.
struct DeviceMove {
    std::string method;
    size_t nth;
    DeviceState to;
};

// The overlay's Direct3D device as Windows keeps it: its state, whether a scene is open, which thread
// created it (Reset fails on any other), its render states, what is drawn and what is shown.
struct Device {
    std::thread::id creator;
    win::HWND window = nullptr;
    DeviceState state = DeviceState::Operational;
    bool inScene = false;
    std::map<win::DWORD, win::DWORD> renderStates;
    // D3DX objects holding device resources; Reset fails while any does (OnLostDevice lets go of them).
    std::set<uintptr_t> holdingResources;
    // Fonts that let go of their resources: they draw nothing until OnResetDevice.
    std::set<uintptr_t> releasedFonts;
    std::vector<win::D3DPRESENT_PARAMETERS> resets; // each record Reset was given, as given
    std::vector<DeviceMove> script;
    std::map<std::string, size_t> methodCalls; // calls of each device method so far, for the script
    // The texts drawn into the back buffer since the last Clear (a discarded back buffer keeps what it had),
    // and what the last successful Present showed.
    std::vector<TextDraw> backBuffer, screen;
    size_t presents = 0; // successful ones
    // The back buffer's size, as the device filled it in at its creation or last reset.
    win::UINT backBufferWidth = 0, backBufferHeight = 0;
};

// The record a window procedure receives with WM_NCCREATE and WM_CREATE, in the platform's field order.
struct CreateStruct {
    void* createParams;
    win::HINSTANCE instance;
    win::HMENU menu;
    win::HWND parent;
    int height, width, y, x;
    win::LONG style;
    const win::WCHAR* name;
    const win::WCHAR* className;
    win::DWORD exStyle;
};

struct ThreadStart {
    win::THREAD_START_ROUTINE start;
    void* parameter;
    uintptr_t stackSize;
    win::DWORD creationFlags;
    bool withSecurity;
};

// Activation, as Windows tells it to the windows concerned, and the values that go with it.
inline constexpr win::UINT WM_ACTIVATE = 0x0006;
inline constexpr win::UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr win::WPARAM WA_INACTIVE = 0;
inline constexpr win::WPARAM WA_ACTIVE = 1;
inline constexpr win::UINT SWP_HIDEWINDOW = 0x0080;

// A change of the active window: the window that became active (null: none), and the call that made it.
struct Activation {
    win::HWND window;
    std::string call;
    bool operator==(const Activation&) const = default;
};

// The window menu as it opened: the commands it offered that could be chosen, and the one chosen (none when
// the user dismissed it).
struct WindowMenu {
    win::HWND window;
    std::vector<win::WPARAM> enabled;
    std::optional<win::WPARAM> chosen = std::nullopt;
};

// A modal move or size loop that DefWindowProcW entered for SC_MOVE or SC_SIZE.
struct MoveSizeLoop {
    win::HWND window;
    win::WPARAM command;
};

struct ScreenText {
    std::u16string text;
    win::RECT place;
    win::D3DCOLOR colour;
};

// Keys, show commands and cursors the fake's keyboard, window menu and tests use.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_F10 = 0x79;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;
inline constexpr win::DWORD WS_THICKFRAME = 0x00040000;
inline constexpr uintptr_t IDC_ARROW = 32512;
inline constexpr uintptr_t IDC_IBEAM = 32513;
// Where Windows puts a minimised top-level window, and its size there.
inline constexpr int MINIMISED_AT = -32000;
inline constexpr int MINIMISED_WIDTH = 160, MINIMISED_HEIGHT = 28;

struct Os;

// A change of the scripted world made just before the nth call (counted from 1 since the reset) of a
// function, named as the call log names it: a game that exits between any two of the program's calls.
struct WorldChange {
    std::string function;
    size_t nth;
    std::function<void(Os&)> change;
};

// Handle bookkeeping, built on an Os's pool. Not with braces: a HANDLE is a pointer, so a set written
// {&pool} would hold the pool's address.
using HandleSet = std::pmr::set<win::HANDLE>;
template <typename T> using HandleMap = std::pmr::map<win::HANDLE, T>;

// What a process handle refers to, and the rights OpenProcess gave it.
struct OpenedProcess {
    win::DWORD id;
    win::DWORD access;
};

// One OpenProcess call: the process and the rights asked for, and the handle it gave (null when refused).
struct ProcessOpen {
    win::DWORD id;
    win::DWORD access;
    win::HANDLE handle;
};

struct Os {
    // Every memory read opens and closes a handle, and a game's memory is many small regions; their nodes
    // come from this pool, which reuses them, rather than each from the allocator. Declared first, so it
    // outlives every container that uses it.
    std::pmr::unsynchronized_pool_resource nodes;

    // Scripted world.
    std::vector<Process> processes;
    std::vector<TopLevelWindow> topLevelWindows;
    win::SYSTEMTIME localTime{2026, 12, 6, 12, 14, 5, 9, 0};
    win::DWORD ownProcessId = 4242;
    bool terminationRefused = false;
    bool snapshotsFail = false;
    bool direct3dMissing = false;
    // Calls scripted to fail, by function name ("RegisterClassExW", "CreateWindowExW",
    // "IDirect3D9_CreateDevice", "D3DXCreateFontW", "D3DXCreateTextureFromFileInMemory", ...): which of its
    // calls fail, counted from 1; 0 makes every call fail. A failing creation leaves its out pointer null.
    std::map<std::string, std::set<size_t>> failures;
    // Run one at a time, each just before a snapshot is taken: the world as that snapshot sees it.
    std::deque<std::function<void(Os&)>> beforeSnapshot;
    int screenWidth = 1280, screenHeight = 1024;
    std::vector<Monitor> monitors = {Monitor{win::RECT{0, 0, 1280, 1024}, 96}};
    win::UINT systemDpi = 96;              // GetDpiForSystem and the screen's LOGPIXELSY
    std::set<std::string> absentFunctions; // missing from this system: they answer as their failure does
    FrameMetrics frameMetrics = CLASSIC_FRAME;
    DpiAwareness awareness = DpiAwareness::PerMonitorV2;
    std::set<int> keysDown;
    // The thread's key state, as GetKeyState reports it: keysDown (the high bit) and keysToggled (the low
    // bit, flipped at each press of any key) follow the keyboard messages the thread takes from its queue,
    // not the keyboard itself. keysHeld is the keyboard now.
    std::set<int> keysToggled;
    std::set<int> keysHeld;
    // Keyboard input for the thread, from pressKey and releaseKey. GetMessageW takes posted messages first,
    // then input, and a WM_QUIT only when nothing else waits before it.
    std::deque<win::MSG> inputQueue;
    // Alt went down and no other key since: its release opens the menu.
    bool altAlone = false;
    // The user presses or releases a key: a key message for the keyboard focus, which is the active window
    // (its input is dropped when that is another process's or none). Alt down makes a system key.
    void pressKey(int virtualKey);
    void releaseKey(int virtualKey);
    void tapKey(int virtualKey);       // press and release
    std::deque<win::MSG> messageQueue; // GetMessageW takes from here; on an empty one it throws BlocksForever
    int getMessageErrors = 0;          // this many GetMessageW calls fail with -1 before the queue is read
    // The system's ANSI code page (CP_ACP), here an English Windows': a text decoded with it is garbled.
    win::UINT ansiCodePage = 1252;

    // What the program did.
    std::vector<std::string> calls;           // empty while the call log is off
    std::vector<std::thread::id> callThreads; // the calling thread of each entry of `calls`
    size_t memoryReads = 0;                   // ReadProcessMemory calls, counted whether or not the log is on
    // Called with the address at every ReadProcessMemory, before it reads: what the program had computed by
    // the time it read a given statistic.
    std::function<void(uint32_t address)> onMemoryRead;
    HandleSet openHandles = HandleSet(&nodes);
    std::vector<ProcessOpen> processOpens; // every OpenProcess, whether or not it gave a handle
    // Handle misuse Windows answers with ERROR_INVALID_HANDLE (and, under a debugger, an exception): closing
    // a null handle.
    std::vector<std::string> handleFaults;
    // What SetDefaultDllDirectories last accepted (0: never called, or absent).
    win::DWORD defaultDllDirectories = 0;
    // Each thread's last error, as SetLastError leaves it for GetLastError.
    std::map<std::thread::id, win::DWORD> lastErrors;
    std::vector<MessageBoxShown> messageBoxes;
    std::vector<TextDraw> textDraws;
    std::vector<FontCreation> fonts;
    std::vector<ThreadStart> threads;
    // Each record as given, but for its class name, which points into Windows' own copy (a deque keeps it
    // in place).
    std::vector<win::WNDCLASSEXW> registeredClasses;
    std::deque<std::u16string> registeredClassNames;
    std::vector<CreatedWindow> windows;
    std::vector<win::D3DPRESENT_PARAMETERS> presentParameters; // as given to CreateDevice
    Device device;
    std::vector<std::vector<uint8_t>> textures;
    int quitPosts = 0;
    std::optional<Ending> ending;  // set by the call that ended the own process
    win::HCURSOR cursor = nullptr; // the last cursor set, by the default procedure's WM_SETCURSOR
    std::vector<GdiFont> gdiFonts;
    // Faults Windows lets pass but a user would see: a font deleted while a control still draws with it, or
    // deleted twice.
    std::vector<std::string> gdiFaults;
    std::vector<ImageLoad> images;
    // Faults with icons: one destroyed while a window or its class still shows it, or destroyed twice.
    std::vector<std::string> iconFaults;
    win::DWORD commonControlClasses = 0; // registered by InitCommonControlsEx
    HandleSet openDCs = HandleSet(&nodes);

    // The active (foreground) window: one of the program's, a top-level window of another process (a script
    // may make the game's the active one), or none. Each change the calls made, in order.
    win::HWND activeWindow = nullptr;
    std::vector<Activation> activations;

    // The taskbar's buttons, in the order they came.
    std::vector<win::HWND> taskbarButtons;
    bool hasTaskbarButton(win::HWND window) const;
    // Every window menu opened and what became of it, every time the menu bar was entered by a lone Alt (or
    // F10) and every move or size loop entered; what the user does in such a loop.
    std::vector<WindowMenu> windowMenus;
    std::vector<win::HWND> menuModes;
    std::vector<MoveSizeLoop> moveSizeLoops;
    win::POINT dragBy{16, 16};
    // The texts of the last frame presented, where the screen shows them: Present with no rectangles
    // stretches the back buffer over the device window's client area, and a hidden or minimised window shows
    // nothing.
    std::vector<ScreenText> screenTexts();

    // Run by the call they name, before it does anything. Every call is counted for them, by its name in the
    // call log, whether or not the log is on.
    std::vector<WorldChange> worldChanges;
    std::map<std::string, size_t, std::less<>> callCounts;
    // What a game that exits leaves behind: its process is gone from snapshots and from OpenProcess, and a
    // handle to it that is still open reads nothing; its window is gone from every window function. A window
    // that was the active one leaves none active (Windows would pick the next in the z-order, which the fake
    // does not keep).
    void endProcess(win::DWORD id);
    void removeTopLevelWindow(win::HWND handle);

    // Scripting helpers.
    Process& addProcess(win::DWORD id, std::string imageName);
    Process& process(win::DWORD id);
    void mapMemory(win::DWORD id, uint32_t address, uint32_t size);
    // A region holding exactly these bytes, readable up to its end and no further.
    void mapBytes(win::DWORD id, uint32_t address, std::initializer_list<uint8_t> bytes);
    void writeInt32(win::DWORD id, uint32_t address, int32_t value);
    void writeFloat(win::DWORD id, uint32_t address, float value);
    win::HWND addTopLevelWindow(std::string className, std::string title, win::RECT rect);
    CreatedWindow* window(win::HWND handle);
    CreatedWindow* windowWithTitle(const std::u16string& title);
    // As IsWindowVisible: the window and every parent it has carry WS_VISIBLE.
    bool isVisible(win::HWND handle);
    // The window's outer rectangle and its client rectangle, in screen coordinates.
    win::RECT screenRect(win::HWND handle);
    win::RECT clientRect(win::HWND handle);
    // The frame and caption of a captioned window at `dpi`, from frameMetrics; and those drawn around a
    // window: at its DPI under per-monitor v2, at the system DPI under v1.
    FrameMetrics frameAt(win::UINT dpi) const;
    FrameMetrics frameOf(win::HWND handle);
    // Icons loaded and not destroyed that nothing shows any more: neither a window that is not destroyed nor
    // a registered class.
    std::vector<win::HANDLE> iconsLeft();
    // Windows moving a window to a monitor of another DPI: under per-monitor v2 the window procedure is first
    // asked its size for the DPI (WM_GETDPISCALEDSIZE), and an answer of TRUE gives the suggested rectangle
    // its size; then the window and its children take the DPI, and the procedure gets WM_DPICHANGED with the
    // suggested rectangle.
    void changeDpi(win::HWND window, win::UINT dpi, win::RECT suggested);
    // Desktop composition switched off or on, as Windows 7 does at a theme change: while it is off no window
    // has glass and DwmExtendFrameIntoClientArea fails; each change is sent to every top-level window as
    // WM_DWMCOMPOSITIONCHANGED. Composition that was off comes back without the glass it dropped.
    bool compositionEnabled = true;
    void setComposition(bool on);
    const GdiFont* gdiFont(win::HFONT handle) const;
    const ImageLoad* image(win::HANDLE handle) const; // null for null
    // The class the program registered under this name; null for the system's own classes.
    const win::WNDCLASSEXW* registeredClass(const std::u16string& className);

    // Calls whose text starts with `prefix`, in order.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    size_t countCalls(const std::string& prefix) const;

    // Internal bookkeeping.
    uintptr_t nextHandle = 0x1000;
    HandleMap<OpenedProcess> processHandles = HandleMap<OpenedProcess>(&nodes);
    std::map<std::string, size_t> functionCalls; // for `failures`
    int paintsInARow = 0;
    struct Snapshot {
        std::vector<win::PROCESSENTRY32> processes;
        std::vector<win::MODULEENTRY32> modules;
        size_t position = 0;
    };
    HandleMap<Snapshot> snapshots = HandleMap<Snapshot>(&nodes);
    win::HANDLE newHandle();
};

// The one fake operating system; reset() gives a fresh, empty one.
Os& os();
void reset();

// Bytes of a code page as Windows decodes them: an undecodable byte becomes '?'. Empty for a code page the
// fake does not know.
std::u16string decode(win::UINT codePage, std::string_view bytes);
// A wide text as UTF-8, for messages and the call log.
std::string utf8(std::u16string_view text);

// On by default and kept across reset(). Formatting every call dominates a fuzzer's run, which needs only
// memoryReads.
void setCallLog(bool on);

} // namespace fake

namespace win {
// Windows has it, the program does not call it: given one of the program's windows, it throws MixedKinds.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
} // namespace win
