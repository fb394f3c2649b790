// What the engine's top-level windows share for the engine's life: their
// window class with the image's icons, the class of the full-screen
// notice, and the message font at each DPI. Each is made once and given
// back to Windows at the end.

#ifndef PLATFORM_ENGINES_WIN32_WINDOW_RESOURCES_H_
#define PLATFORM_ENGINES_WIN32_WINDOW_RESOURCES_H_

#include <windows.h>

#include <map>

namespace win32_engine {

class WindowResources {
 public:
  // The top-level windows' class.
  static constexpr wchar_t kWindowClass[] = L"VarnholtWindow";

  WindowResources() = default;
  WindowResources(const WindowResources&) = delete;
  WindowResources& operator=(const WindowResources&) = delete;
  ~WindowResources();

  // Loads the icons and registers the windows' class, whose windows
  // |window_proc| handles, and the notice's; false when the windows' class
  // cannot be had (without the notice's, full screen shows no notice).
  bool Register(HINSTANCE instance, WNDPROC window_proc);
  // Unregisters the classes and destroys the icons and fonts.
  void Release();

  // The windows' font at |dpi|, made at the first call for it.
  HFONT FontFor(UINT dpi);

 private:
  HINSTANCE instance_ = nullptr;
  ATOM window_class_ = 0;
  bool notice_class_ = false;
  HICON icon_ = nullptr;
  HICON small_icon_ = nullptr;
  std::map<UINT, HFONT> fonts_;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_WINDOW_RESOURCES_H_
