// The engine of the Windows image: native windows with a real message
// loop, each browser a WebView2 web view (Chromium, from the runtime that
// Windows 10 and 11 carry) in its window's content area. The runtime is
// found at run time (runtime_loader.h); without one the windows say in
// plain words what is missing and where to get it.
//
// What WebView2 gives, and what the engine does with it:
// - Processes: the runtime starts its own, never this executable; no
//   process of the image is a helper.
// - Closing: a close navigates the page away so that its beforeunload
//   handler is asked, and the page's dialogs, that question included, are
//   the engine's own (webview_browser.h, page_dialogs.h).
// - Sub-frames: known only by a failed navigation's address; the error page
//   goes into the frame element that shows it (webview_browser.h).
// - Downloads: held on the runtime's deferral until the framework answers
//   (downloads.h). Closing the last window while downloads the user placed
//   are still arriving asks first: the end of the program cancels them. A
//   popup that has shown nothing when its first navigation becomes a
//   download (a link with target=_blank) closes, and the download is its
//   opener's.
// - Dialogs (the page's own, the save dialog): one at a time, each modal to
//   a hidden window of its own above its page's window, which keeps its
//   close button; a close request dismisses the window's dialogs
//   (window_dialogs.h). Each opens where the window is, or comes back to
//   when it is minimized, and whole on a screen (on_screen.h). The file chooser
//   of <input type=file> is the runtime's own.
// - A renderer that dies leaves its page blank: the window says so and
//   offers Reload; a browser process that dies ends every web view.
// - Full screen: the runtime shows a page's element full screen within the
//   web view only; the window takes its monitor itself while the page
//   does, and is as it was afterwards (full_screen.h).
// - Display scale: the process is per-monitor DPI aware (dpi.h), so Windows
//   never stretches a window as a bitmap. Window coordinates are the
//   display's own pixels; each window follows its monitor's DPI
//   (WM_DPICHANGED), and what the engine draws itself scales with it.
// - Each run keeps its browser data in a folder of its own, removed at exit
//   once the runtime's browser process has ended (runtime.h); the next
//   start removes those of runs that were killed (user_data_folders.h).
// - Permission requests (notifications, location, camera, microphone) and
//   HTTP sign-in are the runtime's own: it asks with its own prompt and
//   sign-in dialog when no handler takes its PermissionRequested and
//   BasicAuthenticationRequested events, and keeps the answers in the
//   run's browser data folder, so for the run only. The binary interface
//   declared here (webview2.h) has neither the permission request's
//   arguments nor the interface that raises the sign-in event, so the
//   rules the Linux build follows (platform/core/permissions.h, sign_in.h)
//   are not applied; nothing switches the runtime's prompts off.

#ifndef PLATFORM_ENGINES_WIN32_WIN32_ENGINE_H_
#define PLATFORM_ENGINES_WIN32_WIN32_ENGINE_H_

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/engines/win32/downloads.h"
#include "platform/engines/win32/dpi.h"
#include "platform/engines/win32/full_screen.h"
#include "platform/engines/win32/runtime.h"
#include "platform/engines/win32/task_window.h"
#include "platform/engines/win32/visual_styles.h"
#include "platform/engines/win32/webview_browser.h"
#include "platform/engines/win32/window_dialogs.h"
#include "platform/engines/win32/window_resources.h"

namespace win32_engine {

class Win32Engine : public cef_engine::Engine, private WebViewBrowser::Host {
 public:
  Win32Engine();
  Win32Engine(const Win32Engine&) = delete;
  Win32Engine& operator=(const Win32Engine&) = delete;
  ~Win32Engine() override;

  // cef_engine::Engine:
  int RunSubprocess(const std::vector<std::string>& argv,
                    const std::string& role) override;
  cef_engine::StartResult Initialize(
      const cef_engine::InitParams& params,
      cef_engine::EngineObserver* observer) override;
  void RunMessageLoop() override;
  void QuitMessageLoop() override;
  void PostTask(std::function<void()> task) override;
  void Shutdown() override;
  std::vector<cef_engine::ScreenRect> WorkAreas() override;
  double PixelsPerDip(const cef_engine::ScreenRect& area) override;
  cef_engine::ScreenRect WindowBounds(cef_engine::WindowId window) override;
  cef_engine::FrameInsets WindowFrameOf(
      const cef_engine::WindowParams& params) override;
  void CreateWindow(cef_engine::WindowId window,
                    const cef_engine::WindowParams& params) override;
  void ShowWindow(cef_engine::WindowId window) override;
  void HideWindow(cef_engine::WindowId window) override;
  void SetWindowTitle(cef_engine::WindowId window,
                      const std::u16string& title) override;
  bool IsWindowShown(cef_engine::WindowId window) override;
  void AskQuestion(cef_engine::WindowId window,
                   cef_engine::QuestionId id,
                   const cef_engine::Question& question) override;
  void* NativeWindowHandle(cef_engine::WindowId window) override;
  void DestroyWindow(cef_engine::WindowId window) override;
  void CreateBrowser(cef_engine::BrowserId browser,
                     const std::string& url,
                     cef_engine::BrowserId opener) override;
  void AttachBrowser(cef_engine::BrowserId browser,
                     cef_engine::WindowId window) override;
  void FocusBrowser(cef_engine::BrowserId browser) override;
  void LoadUrl(cef_engine::BrowserId browser,
               cef_engine::FrameId frame,
               const std::string& url) override;
  void RunBeforeUnload(cef_engine::BrowserId browser) override;
  void DestroyBrowser(cef_engine::BrowserId browser) override;
  void ContinueDownload(cef_engine::DownloadId download,
                        const std::string& path,
                        bool show_dialog) override;
  void CancelDownload(cef_engine::DownloadId download) override;
  void PauseDownload(cef_engine::DownloadId download) override;
  void ResumeDownload(cef_engine::DownloadId download) override;

 private:
  // The command of the Reload button of a stopped page.
  static constexpr int kReloadId = 1;

  // A native window; owned by |windows_|, reached from its HWND through the
  // window's user data.
  struct Window {
    Win32Engine* engine = nullptr;
    cef_engine::WindowId id = 0;
    HWND hwnd = nullptr;
    // The DPI it is drawn at: its monitor's, followed as it changes.
    UINT dpi = kBaseDpi;
    cef_engine::BrowserId browser = 0;
    // Says why no page shows, when none can; a read-only edit control, so
    // that the text can be selected and copied. Made when first needed.
    HWND message = nullptr;
    // Below it when the page stopped with its renderer.
    HWND reload = nullptr;
    // The caption the program gave; the window shows it with a note while
    // its page is stopped.
    std::wstring caption;
    // While its page shows an element full screen.
    FullScreen full_screen;
  };

  struct Browser {
    std::shared_ptr<WebViewBrowser> view;
    cef_engine::WindowId window = 0;
  };

  // A page's request for a new window, while the core decides on it.
  struct PendingPopup {
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam);

  // WebViewBrowser::Host:
  void OnNewWindowRequested(
      cef_engine::BrowserId opener,
      ICoreWebView2NewWindowRequestedEventArgs* args) override;
  void OnDownloadStarting(
      cef_engine::BrowserId browser,
      ICoreWebView2DownloadStartingEventArgs* args) override;
  void OnContentChanged(cef_engine::BrowserId browser) override;
  void OnFullScreenChanged(cef_engine::BrowserId browser,
                           bool full_screen) override;
  void OnBrowserProcessStarted(UINT32 process_id) override;
  void OnBrowserProcessExited() override;
  WindowDialogs& Dialogs() override { return *dialogs_; }

  LRESULT HandleMessage(Window* window,
                        UINT message,
                        WPARAM wparam,
                        LPARAM lparam);
  // The user asks to close |window| (its close button, Alt+F4).
  void OnWindowCloseRequested(cef_engine::WindowId window);
  // The runtime has started, or is known not to.
  void OnRuntimeSettled();
  // Makes the web view of |browser| once its window and the runtime are
  // there.
  void StartBrowser(cef_engine::BrowserId browser);
  // Gives |control|, a child of |window|, the windows' font at its DPI.
  void UseWindowFont(const Window* window, HWND control);
  // |window| is drawn at |dpi| from now on (WM_DPICHANGED): it takes the
  // rectangle Windows suggests, and its controls and font follow.
  void OnDpiChanged(Window* window, UINT dpi, const RECT& suggested);
  // Places the web view, or the message that stands for it, in the window.
  void Layout(Window* window);
  // The window of |browser| is no longer full screen for its page: the
  // page is gone, stopped or being closed.
  void LeaveFullScreen(cef_engine::BrowserId browser);
  // What |window| says instead of a page; empty while a page shows.
  std::wstring MessageFor(const Window* window) const;
  bool PageStopped(const Window* window) const;
  // Shows the program's caption, with the note of a stopped page if need be.
  void ShowCaption(Window* window);
  HWND WindowOfBrowser(cef_engine::BrowserId browser);
  // Gives the keys for the controls that stand for a page (Enter or space
  // on Reload, Tab between them, the button's Alt key) the meaning they
  // have in a dialog; answers whether |message| was one of theirs.
  bool HandleControlKey(MSG* message);
  Window* WindowFor(cef_engine::WindowId window);

  cef_engine::EngineObserver* observer_ = nullptr;
  HINSTANCE instance_ = nullptr;
  // The windows' class, icons and fonts.
  WindowResources resources_;
  TaskWindow tasks_;
  bool com_initialized_ = false;
  VisualStyles visual_styles_;
  bool shown_before_ = false;
  std::map<cef_engine::WindowId, std::unique_ptr<Window>> windows_;
  std::map<cef_engine::BrowserId, Browser> browsers_;
  Runtime runtime_;
  // The runtime's browser process has ended: no more web views.
  bool runtime_lost_ = false;
  // Made by Initialize, before the downloads that show dialogs through it.
  std::unique_ptr<WindowDialogs> dialogs_;
  std::unique_ptr<Downloads> downloads_;
  PendingPopup pending_popup_;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_WIN32_ENGINE_H_
