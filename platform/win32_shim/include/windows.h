// The Win32 names that the shell uses, for hosts that are not Windows. The
// values are Windows' own. On Windows the real <windows.h> is used instead;
// this folder is on the include path only elsewhere.

#ifndef PLATFORM_WIN32_SHIM_INCLUDE_WINDOWS_H_
#define PLATFORM_WIN32_SHIM_INCLUDE_WINDOWS_H_

#include <cstdint>

#define WINAPI
#define APIENTRY WINAPI

struct HINSTANCE__;
struct HWND__;
struct HMENU__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HWND = HWND__*;
using HMENU = HMENU__*;
using DWORD = uint32_t;
using BOOL = int;
using UINT = unsigned int;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

inline constexpr DWORD WS_OVERLAPPED = 0x00000000L;
inline constexpr DWORD WS_CAPTION = 0x00C00000L;
inline constexpr DWORD WS_SYSMENU = 0x00080000L;
inline constexpr DWORD WS_THICKFRAME = 0x00040000L;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000L;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000L;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION |
                                             WS_SYSMENU | WS_THICKFRAME |
                                             WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_CHILD = 0x40000000L;
inline constexpr DWORD WS_VISIBLE = 0x10000000L;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000L;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000L;
inline constexpr DWORD WS_TABSTOP = 0x00010000L;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
inline constexpr int SW_SHOWDEFAULT = 10;

// The process's command line: the program path and every argument, each
// quoted so that Windows' splitting rules give the arguments back unchanged.
// The text lives as long as the process.
LPWSTR GetCommandLineW();

// Sets the caption of native window |hwnd|. Answers FALSE when |hwnd| is not
// a window.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);

// Handle of the running executable's image.
HMODULE GetModuleHandleW(LPCWSTR module_name);

// The Unicode GUI entry point, defined by the program and called once by the
// start-up glue with the instance, no previous instance, the command line
// after the program path, and SW_SHOWDEFAULT.
int APIENTRY wWinMain(HINSTANCE instance,
                      HINSTANCE prev_instance,
                      LPWSTR command_line,
                      int show_command);

#endif  // PLATFORM_WIN32_SHIM_INCLUDE_WINDOWS_H_
