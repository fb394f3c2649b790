#include "shell/app.h"

#include <string>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_types.h"
#include "shell/client.h"

const char kDefaultStartUrl[] = VARNHOLT_DEFAULT_START_URL;

CefRefPtr<CefBrowserProcessHandler> ShellApp::GetBrowserProcessHandler() {
  return this;
}

void ShellApp::OnContextInitialized() {
  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();

  // Only the presence of the switch counts, whatever its value.
  const bool use_views = command_line->HasSwitch("use-views");

  // Registers itself as the process-wide client; from the end of this call
  // on the framework's references keep it alive.
  CefRefPtr<ShellClient> client(new ShellClient(use_views));

  CefBrowserSettings browser_settings;

  // Taken verbatim; an empty value counts as absent.
  std::string url = command_line->GetSwitchValue("url").ToString();
  if (url.empty())
    url = kDefaultStartUrl;

  if (use_views) {
    CefRefPtr<CefBrowserView> browser_view = CefBrowserView::CreateBrowserView(
        client, url, browser_settings, nullptr, nullptr,
        new ShellBrowserViewDelegate());
    // The window shows itself from OnWindowCreated; the delegate keeps the
    // view alive until then.
    CefWindow::CreateTopLevelWindow(new ShellWindowDelegate(browser_view));
  } else {
    CefWindowInfo window_info;
    window_info.SetAsPopup(nullptr, "varnholt");
    // The framework creates the window and the browser later; the client
    // hears of the browser in OnAfterCreated.
    CefBrowserHost::CreateBrowser(window_info, client, url, browser_settings,
                                  nullptr, nullptr);
  }
}

CefRefPtr<CefClient> ShellApp::GetDefaultClient() {
  return ShellClient::GetInstance();
}

ShellWindowDelegate::ShellWindowDelegate(CefRefPtr<CefBrowserView> browser_view)
    : browser_view(browser_view) {}

CefSize ShellWindowDelegate::GetPreferredSize(CefRefPtr<CefView> view) {
  return CefSize(800, 600);
}

void ShellWindowDelegate::OnWindowCreated(CefRefPtr<CefWindow> window) {
  window->AddChildView(browser_view);
  window->Show();
  browser_view->RequestFocus();
}

void ShellWindowDelegate::OnWindowDestroyed(CefRefPtr<CefWindow> window) {
  browser_view = nullptr;
}

bool ShellWindowDelegate::CanClose(CefRefPtr<CefWindow> window) {
  // The browser's host runs the page's unload handlers first and lets the
  // window go once the browser has closed.
  CefRefPtr<CefBrowser> browser = browser_view->GetBrowser();
  if (browser)
    return browser->GetHost()->TryCloseBrowser();
  return true;
}

bool ShellBrowserViewDelegate::OnPopupBrowserViewCreated(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowserView> popup_browser_view,
    bool is_devtools) {
  CefWindow::CreateTopLevelWindow(new ShellWindowDelegate(popup_browser_view));
  // The popup has its window; the framework makes none of its own.
  return true;
}
