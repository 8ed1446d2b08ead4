// The operating-system boundary: the Windows, DWM, Direct3D 9 and D3DX functions, records and constants the
// program uses, declared here under their platform names so that everything above this line is portable.
// Two implementations exist: the win32 binding (binds each function by name at first call) and the fake
// used by the native tests. The records mirror the platform's layout so the binding can pass them through.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define WINAPI_CALL __attribute__((stdcall))
#else
#define WINAPI_CALL
#endif

namespace win {

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using HRESULT = int32_t;
using COLORREF = uint32_t;
using D3DCOLOR = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

using HANDLE = void*;
struct HWND__;
using HWND = HWND__*;
using HINSTANCE = void*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;
using HFONT = void*;
using HGDIOBJ = void*;
using HDC = void*;
using HMONITOR = void*;

// UTF-16 code unit, as Windows' wide functions take it (wchar_t there, 32 bits wide on Linux).
using WCHAR = char16_t;

using WNDPROC = LRESULT(WINAPI_CALL*)(HWND, UINT, WPARAM, LPARAM);
using THREAD_START_ROUTINE = DWORD(WINAPI_CALL*)(void*);

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(intptr_t{-1});
inline constexpr int MAX_PATH = 260;
inline constexpr int MAX_MODULE_NAME32 = 255;

// Toolhelp snapshots.
inline constexpr DWORD TH32CS_SNAPPROCESS = 0x02;
inline constexpr DWORD TH32CS_SNAPMODULE = 0x08;
inline constexpr DWORD TH32CS_SNAPALL = 0x0F;

struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    uintptr_t th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    char szExeFile[MAX_PATH];
};

struct MODULEENTRY32 {
    DWORD dwSize;
    DWORD th32ModuleID;
    DWORD th32ProcessID;
    DWORD GlblcntUsage;
    DWORD ProccntUsage;
    BYTE* modBaseAddr;
    DWORD modBaseSize;
    void* hModule;
    char szModule[MAX_MODULE_NAME32 + 1];
    char szExePath[MAX_PATH];
};

// Process access rights.
inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_VM_READ = 0x0010;
// Enough to ask a process's bitness, and granted where reading is not (Windows Vista and later).
inline constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;

// Machines, as IsWow64Process2 names them.
inline constexpr WORD IMAGE_FILE_MACHINE_UNKNOWN = 0;
inline constexpr WORD IMAGE_FILE_MACHINE_I386 = 0x014C;
inline constexpr WORD IMAGE_FILE_MACHINE_AMD64 = 0x8664;
inline constexpr WORD IMAGE_FILE_MACHINE_ARM64 = 0xAA64;

// GetLastError's answers the program tells apart.
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
// A module snapshot taken while its process loads or unloads modules: Windows asks for another.
inline constexpr DWORD ERROR_BAD_LENGTH = 24;
// A 32-bit program's module snapshot of a 64-bit process, or of a process still starting.
inline constexpr DWORD ERROR_PARTIAL_COPY = 299;

// Library loading: LoadLibraryExW's flags, and SetDefaultDllDirectories' too.
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// Where a window lies while it is shown normally, and how it is shown; rcNormalPosition is kept while the
// window is minimised or maximised, in the coordinates of its monitor's work area.
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const WCHAR* lpszMenuName;
    const WCHAR* lpszClassName;
    HICON hIconSm;
};

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[32];
};

// With the padded border's width, as Windows Vista and later know the record.
struct NONCLIENTMETRICSW {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
    int iPaddedBorderWidth;
};

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};

struct MARGINS {
    int cxLeftWidth;
    int cxRightWidth;
    int cyTopHeight;
    int cyBottomHeight;
};

// Class and window styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_CENTER = 0x0300;
inline constexpr DWORD BS_VCENTER = 0x0C00;

inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNA = 8;    // shown as it was, without being activated
inline constexpr UINT GW_HWNDPREV = 3; // the window above, in the z-order
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// The change is made by the window's own thread; the calling thread does not wait for it.
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
inline constexpr DWORD LWA_ALPHA = 0x2;
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_ICONINFORMATION = 0x40;

// Display scaling.
inline constexpr UINT USER_DEFAULT_SCREEN_DPI = 96;
inline constexpr int LOGPIXELSY = 90;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr int MDT_EFFECTIVE_DPI = 0;
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr DWORD ICC_STANDARD_CLASSES = 0x4000;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

// Messages and notifications.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_DPICHANGED = 0x02E0;
inline constexpr UINT WM_DWMCOMPOSITIONCHANGED = 0x031E;
inline constexpr UINT WM_GETDPISCALEDSIZE = 0x02E4;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
inline constexpr UINT WM_APP = 0x8000;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BN_CLICKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_F4 = 0x73;
// The window menu's commands; Windows uses the low four bits of WM_SYSCOMMAND's wParam itself.
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr WPARAM SC_COMMAND_MASK = 0xFFF0;
inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// kernel32
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry);
BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry);
BOOL CloseHandle(HANDLE handle);
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
BOOL ReadProcessMemory(HANDLE process, const void* address, void* buffer, uintptr_t size,
                       uintptr_t* bytesRead);
DWORD GetCurrentProcessId();
// The own process's pseudo handle: needs no closing.
HANDLE GetCurrentProcess();
BOOL TerminateProcess(HANDLE process, UINT exitCode);
HANDLE CreateThread(void* security, uintptr_t stackSize, THREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId);
void GetLocalTime(SYSTEMTIME* time);
void Sleep(DWORD milliseconds);
[[noreturn]] void ExitProcess(UINT exitCode);
DWORD GetLastError();
HINSTANCE GetModuleHandleW(const WCHAR* moduleName);
// Whether a process runs under WOW64 (a 32-bit process on a 64-bit Windows). Bound when present (Windows XP
// SP2 and later): a system without it answers FALSE, as for a failure. On Windows on ARM it may answer FALSE
// for a 32-bit x86 process too; IsWow64Process2 knows better.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);
// Fills at most `capacity` units; with capacity 0 only counts them. 0 on failure, including a full buffer.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int capacity);

// user32. Texts the user reads go through the wide (UTF-16) functions; the game's window is looked up by
// its ASCII class and title.
int MessageBoxTimeoutW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type, WORD languageId,
                       DWORD milliseconds);
// A box that stays until the player closes it.
int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);
HWND FindWindowExA(HWND parent, HWND childAfter, const char* className, const char* windowName);
BOOL GetWindowRect(HWND window, RECT* rect);
// The client area from its own corner (left and top 0), and a client point to screen coordinates: for any
// process's window, in physical pixels for a per-monitor-aware caller.
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
WORD RegisterClassExW(const WNDCLASSEXW* windowClass);
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
LONG SetWindowLongW(HWND window, int index, LONG value);
BOOL SetLayeredWindowAttributes(HWND window, COLORREF colourKey, BYTE alpha, DWORD flags);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
int GetSystemMetrics(int index);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL DestroyWindow(HWND window);
BOOL IsChild(HWND parent, HWND window);
int16_t GetKeyState(int virtualKey);
HCURSOR LoadCursorW(HINSTANCE instance, uintptr_t resourceId);
HANDLE LoadImageW(HINSTANCE instance, uintptr_t resourceId, UINT type, int width, int height, UINT flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
BOOL SystemParametersInfoW(UINT action, UINT param, void* value, UINT winIni);
// The frame for the system DPI, where a per-monitor v1 window keeps its non-client area.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL DestroyIcon(HICON icon);
// Where the player is: the foreground window (null for a moment during a switch), the process that owns a
// window (the answer is its thread; 0 when the window is gone), and whether a window is minimised.
HWND GetForegroundWindow();
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
BOOL IsIconic(HWND window);
// The window related to `window` in the z-order, or its first child, or its owner: null when there is none.
HWND GetWindow(HWND window, UINT command);
// Shows or hides a window on the thread that owns it, without waiting for that thread: nonzero once the
// request is made.
BOOL ShowWindowAsync(HWND window, int command);

// Newer than Windows 7 (user32 of Windows 10 1607; shcore of Windows 8.1; comctl32 everywhere, but not the
// program's to need): bound when present. A function the system lacks answers as its failure does (0,
// FALSE, E_NOTIMPL), so a caller takes the same way round for both.
UINT GetDpiForWindow(HWND window);
UINT GetDpiForSystem();
BOOL SystemParametersInfoForDpi(UINT action, UINT param, void* value, UINT winIni, UINT dpi);
int GetSystemMetricsForDpi(int index, UINT dpi);
HRESULT GetDpiForMonitor(HMONITOR monitor, int dpiType, UINT* dpiX, UINT* dpiY);
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes);
BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);
// kernel32 of Windows 8, and of Windows 7 with its update KB2533623.
BOOL SetDefaultDllDirectories(DWORD directoryFlags);
// kernel32 of Windows 10 1709: the machine `process` runs as under emulation (IMAGE_FILE_MACHINE_UNKNOWN when
// it runs natively), and the system's own. `nativeMachine` may be null.
BOOL IsWow64Process2(HANDLE process, WORD* processMachine, WORD* nativeMachine);

// shell32 of Windows Vista and later, bound when present (a missing one answers E_NOTIMPL): what the
// user is doing, as the shell judges it before it shows a notification.
enum QUERY_USER_NOTIFICATION_STATE : int {
    QUNS_NOT_PRESENT = 1,
    QUNS_BUSY = 2,
    QUNS_RUNNING_D3D_FULL_SCREEN = 3, // a full-screen, exclusive mode, Direct3D application is running
    QUNS_PRESENTATION_MODE = 4,
    QUNS_ACCEPTS_NOTIFICATIONS = 5,
    QUNS_QUIET_TIME = 6,
    QUNS_APP = 7,
};
HRESULT SHQueryUserNotificationState(QUERY_USER_NOTIFICATION_STATE* state);

// advapi32: the own process's token, asked whether it runs elevated.
inline constexpr DWORD TOKEN_QUERY = 0x0008;
enum TOKEN_INFORMATION_CLASS : int { TokenElevation = 20 };
struct TOKEN_ELEVATION {
    DWORD TokenIsElevated;
};
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, void* information,
                         DWORD length, DWORD* returnLength);

// gdi32
int GetDeviceCaps(HDC dc, int index);
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL DeleteObject(HGDIOBJ object);

// dwmapi
HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS* margins);
// Bound when present, though dwmapi has it wherever it has the function above; a missing one answers
// E_NOTIMPL.
HRESULT DwmIsCompositionEnabled(BOOL* enabled);

// Direct3D 9 and D3DX 9, as opaque objects with the few methods the program calls.
struct IDirect3D9;
struct IDirect3DDevice9;
struct ID3DXFont;
struct ID3DXLine;
struct ID3DXSprite;
struct IDirect3DTexture9;

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    UINT BackBufferFormat;
    UINT BackBufferCount;
    UINT MultiSampleType;
    DWORD MultiSampleQuality;
    UINT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    UINT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

inline constexpr UINT D3D_SDK_VERSION = 32;
inline constexpr UINT D3DADAPTER_DEFAULT = 0;
inline constexpr UINT D3DDEVTYPE_HAL = 1;
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr UINT D3DFMT_A8R8G8B8 = 21;
inline constexpr UINT D3DSWAPEFFECT_DISCARD = 1;
inline constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
inline constexpr DWORD D3DRS_ZENABLE = 7;
inline constexpr DWORD D3DRS_CULLMODE = 22;
inline constexpr DWORD D3DRS_LIGHTING = 137;
inline constexpr DWORD D3DZB_FALSE = 0;
inline constexpr DWORD D3DCULL_NONE = 1;
inline constexpr DWORD D3DCLEAR_TARGET = 1;
inline constexpr DWORD DT_LEFT_TOP = 0;
inline constexpr HRESULT D3D_OK = 0;
inline constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
inline constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
// The device is unusable: release it and create a new one.
inline constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);

IDirect3D9* Direct3DCreate9(UINT sdkVersion);
HRESULT IDirect3D9_CreateDevice(IDirect3D9* direct3d, UINT adapter, UINT deviceType, HWND focusWindow,
                                DWORD behaviourFlags, D3DPRESENT_PARAMETERS* parameters,
                                IDirect3DDevice9** device);
HRESULT IDirect3DDevice9_SetRenderState(IDirect3DDevice9* device, DWORD state, DWORD value);
HRESULT IDirect3DDevice9_Clear(IDirect3DDevice9* device, DWORD rectCount, const void* rects, DWORD flags,
                               D3DCOLOR colour, float z, DWORD stencil);
HRESULT IDirect3DDevice9_BeginScene(IDirect3DDevice9* device);
HRESULT IDirect3DDevice9_EndScene(IDirect3DDevice9* device);
HRESULT IDirect3DDevice9_Present(IDirect3DDevice9* device, const RECT* source, const RECT* dest,
                                 HWND overrideWindow, const void* dirtyRegion);
HRESULT IDirect3DDevice9_TestCooperativeLevel(IDirect3DDevice9* device);
HRESULT IDirect3DDevice9_Reset(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* parameters);
HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, const WCHAR* faceName, ID3DXFont** font);
HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture);
// What a device reset asks of each D3DX object: let go of its device resources, then make them anew.
HRESULT ID3DXFont_OnLostDevice(ID3DXFont* font);
HRESULT ID3DXFont_OnResetDevice(ID3DXFont* font);
HRESULT ID3DXSprite_OnLostDevice(ID3DXSprite* sprite);
HRESULT ID3DXSprite_OnResetDevice(ID3DXSprite* sprite);
HRESULT ID3DXLine_OnLostDevice(ID3DXLine* line);
HRESULT ID3DXLine_OnResetDevice(ID3DXLine* line);
// Each gives up the caller's reference; the object goes with its last one.
DWORD IDirect3D9_Release(IDirect3D9* direct3d);
DWORD IDirect3DDevice9_Release(IDirect3DDevice9* device);
DWORD ID3DXFont_Release(ID3DXFont* font);
DWORD ID3DXLine_Release(ID3DXLine* line);
DWORD ID3DXSprite_Release(ID3DXSprite* sprite);
DWORD IDirect3DTexture9_Release(IDirect3DTexture9* texture);
INT ID3DXFont_DrawTextW(ID3DXFont* font, ID3DXSprite* sprite, const WCHAR* text, INT count, RECT* rect,
                        DWORD format, D3DCOLOR colour);

} // namespace win
