// The program's Application User Model ID: the name by which the taskbar
// groups its windows with a pinned or Start-menu shortcut that carries the
// same ID (the installer's does).

#ifndef PLATFORM_ENGINES_WIN32_APP_USER_MODEL_H_
#define PLATFORM_ENGINES_WIN32_APP_USER_MODEL_H_

namespace win32_engine {

// The same as the desktop entry's name elsewhere; the installer sets it on
// its shortcut (packaging/windows/make_packages.py).
inline constexpr wchar_t kAppUserModelId[] = L"net.varnholt.varnholt";

// Gives the process kAppUserModelId, before it shows any window. Older
// Windows without the call keep grouping by the executable's path.
void SetProcessAppUserModelId();

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_APP_USER_MODEL_H_
