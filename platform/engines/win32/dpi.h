// The display scale, for a program that draws sharp at every one: the
// process is per-monitor DPI aware, so Windows never stretches its windows
// as bitmaps, and every size of its own is scaled by the DPI of the window
// (96 is 100 %) instead.
//
// The functions that make this possible came with later versions of
// Windows than the image runs on; each is looked up at run time, and an
// older Windows gets the nearest thing it has (the system's DPI for every
// window).

#ifndef PLATFORM_ENGINES_WIN32_DPI_H_
#define PLATFORM_ENGINES_WIN32_DPI_H_

#include <windows.h>

namespace win32_engine {

// The DPI at which Windows draws at 100 %.
inline constexpr UINT kBaseDpi = 96;

// Sent to a top-level window whose DPI changed (moved to another monitor,
// the user changed the scale); older headers lack it.
inline constexpr UINT kDpiChangedMessage = 0x02E0;

// Makes the process per-monitor DPI aware: version 2 where Windows has it
// (10, 1703 on), else per-monitor (8.1), else system aware (Vista). Must
// come before the process makes its first window; nothing when the
// process's awareness is set already.
void EnableDpiAwareness();

// The DPI |window| is drawn at; the system's where Windows cannot say.
UINT DpiOfWindow(HWND window);
// The DPI of the monitor that holds the largest part of |rect|.
UINT DpiOfRect(const RECT& rect);

// |value|, a size at 100 %, at |dpi|.
int ScaleForDpi(int value, UINT dpi);

// The window rect around a client rect |rect| for a window of |style| and
// |ex_style| (without menu) at |dpi|, as AdjustWindowRectEx answers at the
// system's DPI.
RECT AdjustForDpi(const RECT& rect, DWORD style, DWORD ex_style, UINT dpi);

// The font of message boxes at |dpi|, made anew; null when Windows gives
// none. The caller deletes it.
HFONT CreateMessageFont(UINT dpi);

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_DPI_H_
