// Where a dialog goes: over its window as the user last saw it, and whole
// on a screen.

#ifndef PLATFORM_ENGINES_WIN32_ON_SCREEN_H_
#define PLATFORM_ENGINES_WIN32_ON_SCREEN_H_

#include <windows.h>

namespace win32_engine {

// Where |window| is on the screen, frame included; while it is minimized
// (Windows parks it far off every screen), where it comes back to when
// restored. False when |window| is no window.
bool ShownRect(HWND window, RECT* rect);

// |rect| moved, as little as it takes, onto the work area of the screen
// that holds the largest part of it (the nearest one when it is on none),
// and made no larger than that work area.
RECT OnWorkArea(const RECT& rect);

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_ON_SCREEN_H_
