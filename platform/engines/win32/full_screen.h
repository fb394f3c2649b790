// A window of the Windows engine while its page shows an element full
// screen (requestFullscreen()). WebView2 by itself only fills the web view's
// bounds with the element; the window has to take the screen itself, as
// browsers' windows do: caption and frame off, the whole monitor it is on
// covered (the task bar too), and a notice across the top for a few
// seconds that says how to get out. Esc itself is the runtime's: Chromium
// in it leaves full screen and raises ContainsFullScreenElementChanged,
// provided that the key reaches the web view, which is why the notice
// never takes the focus or the mouse.
//
// Leaving puts back exactly what entering took: the style bits it took off
// and the window's placement (maximized or not, its place and size, and
// the size it has when restored).

#ifndef PLATFORM_ENGINES_WIN32_FULL_SCREEN_H_
#define PLATFORM_ENGINES_WIN32_FULL_SCREEN_H_

#include <windows.h>

namespace win32_engine {

class FullScreen {
 public:
  // Registers the notice's window class once for the process, and removes
  // it again; false when it could not be registered.
  static bool RegisterNoticeClass(HINSTANCE instance);
  static void UnregisterNoticeClass(HINSTANCE instance);

  FullScreen() = default;
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;
  ~FullScreen();

  // |window| takes the monitor it is on and shows the notice, drawn with
  // |font| at |dpi|. Again while full screen: covers the monitor anew (its
  // size may have changed) and shows the notice again.
  void Enter(HWND window, HFONT font, UINT dpi);
  // Gives |window| back as it was before Enter; nothing when it is not
  // full screen.
  void Leave(HWND window);
  bool active() const { return active_; }
  // The window is being destroyed: the notice goes with it, nothing is
  // put back.
  void Close();

 private:
  void CoverMonitor(HWND window);
  void ShowNotice(HWND window, HFONT font, UINT dpi);

  bool active_ = false;
  WINDOWPLACEMENT placement_ = {};
  // The style bits Enter took off, to be put back.
  LONG removed_style_ = 0;
  LONG removed_ex_style_ = 0;
  // An owned pop-up of our own above the window; made at the first Enter.
  HWND notice_ = nullptr;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_FULL_SCREEN_H_
