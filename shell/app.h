// The application object of the browser process, which opens the first
// browser once the framework is ready, and the delegates of the Views
// windows that host browsers.

#ifndef SHELL_APP_H_
#define SHELL_APP_H_

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_base.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_views.h"

// The start address when no "url" is given: the hosted service, fixed at
// build time.
extern const char kDefaultStartUrl[];

class ShellApp : public CefApp, public CefBrowserProcessHandler {
 public:
  ShellApp() = default;

  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  // CefApp:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override;

  // CefBrowserProcessHandler:
  void OnContextInitialized() override;
  CefRefPtr<CefClient> GetDefaultClient() override;

 private:
  ~ShellApp() override = default;

  IMPLEMENT_REFCOUNTING(ShellApp);
};

// Drives one top-level window that hosts one browser view.
class ShellWindowDelegate : public CefWindowDelegate {
 public:
  // Keeps a reference to |browser_view| until the window is destroyed.
  explicit ShellWindowDelegate(CefRefPtr<CefBrowserView> browser_view);

  ShellWindowDelegate(const ShellWindowDelegate&) = delete;
  ShellWindowDelegate& operator=(const ShellWindowDelegate&) = delete;

  // CefViewDelegate:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;

  // CefWindowDelegate:
  void OnWindowCreated(CefRefPtr<CefWindow> window) override;
  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override;
  bool CanClose(CefRefPtr<CefWindow> window) override;

 private:
  ~ShellWindowDelegate() override = default;

  CefRefPtr<CefBrowserView> browser_view;

  IMPLEMENT_REFCOUNTING(ShellWindowDelegate);
};

// Delegate of the first browser view and, by inheritance, of every popup's
// view: places each popup in a top-level window of its own.
class ShellBrowserViewDelegate : public CefBrowserViewDelegate {
 public:
  ShellBrowserViewDelegate() = default;

  ShellBrowserViewDelegate(const ShellBrowserViewDelegate&) = delete;
  ShellBrowserViewDelegate& operator=(const ShellBrowserViewDelegate&) = delete;

  // CefBrowserViewDelegate:
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override;

 private:
  ~ShellBrowserViewDelegate() override = default;

  IMPLEMENT_REFCOUNTING(ShellBrowserViewDelegate);
};

#endif  // SHELL_APP_H_
