#include "shell/client.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_parser.h"
#include "platform/cef/cef_views.h"

namespace {

// Not a reference: the client lives as long as the references to it.
ShellClient* g_instance = nullptr;

// -1 until IsChromeRuntime has looked at the command line, then 0 or 1.
int32_t g_chrome_runtime = -1;

// The failed address and the error text come from outside; escaping keeps
// them text on the error page.
std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

ShellClient::ShellClient(bool use_views) : use_views(use_views) {
  g_instance = this;
}

ShellClient::~ShellClient() {
  g_instance = nullptr;
  // |browser_list| releases its browsers as it goes.
}

// static
ShellClient* ShellClient::GetInstance() {
  return g_instance;
}

CefRefPtr<CefDisplayHandler> ShellClient::GetDisplayHandler() {
  return this;
}

CefRefPtr<CefDownloadHandler> ShellClient::GetDownloadHandler() {
  return this;
}

CefRefPtr<CefLifeSpanHandler> ShellClient::GetLifeSpanHandler() {
  return this;
}

CefRefPtr<CefLoadHandler> ShellClient::GetLoadHandler() {
  return this;
}

void ShellClient::OnTitleChange(CefRefPtr<CefBrowser> browser,
                                const CefString& title) {
  if (use_views) {
    // A browser outside a view, or a view outside a window, has no caption
    // to set.
    CefRefPtr<CefBrowserView> browser_view =
        CefBrowserView::GetForBrowser(browser);
    if (browser_view) {
      CefRefPtr<CefWindow> window = browser_view->GetWindow();
      if (window)
        window->SetTitle(title);
    }
    return;
  }
  // The Chrome runtime captions its own windows.
  if (!IsChromeRuntime())
    ApplyNativeTitle(browser, title);
}

void ShellClient::ApplyNativeTitle(CefRefPtr<CefBrowser> browser,
                                   const CefString& title) {
  CefWindowHandle hwnd = browser->GetHost()->GetWindowHandle();
  if (hwnd)
    SetWindowTextW(hwnd, title.ToWString().c_str());
}

void ShellClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  browser_list.push_back(browser);
}

bool ShellClient::DoClose(CefRefPtr<CefBrowser> browser) {
  // The framework closes the browser's window in its standard way.
  return false;
}

void ShellClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  for (auto it = browser_list.begin(); it != browser_list.end(); ++it) {
    if ((*it)->IsSame(browser)) {
      browser_list.erase(it);
      break;
    }
  }
  // Also for a browser that was never listed: an empty list always means
  // that nothing is left to show.
  if (browser_list.empty())
    CefQuitMessageLoop();
}

void ShellClient::OnLoadError(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefFrame> frame,
                              ErrorCode errorCode,
                              const CefString& errorText,
                              const CefString& failedUrl) {
  // Tested first so that the first load error fills the cache.
  if (IsChromeRuntime())
    return;
  // A load that was stopped has not failed.
  if (errorCode == ERR_ABORTED)
    return;

  std::string page = "<html><body bgcolor=\"white\"><h2>Failed to load URL ";
  page += EscapeHtml(failedUrl.ToString());
  page += " with error ";
  page += EscapeHtml(errorText.ToString());
  page += " (";
  page += std::to_string(static_cast<int32_t>(errorCode));
  page += ").</h2></body></html>";

  frame->LoadURL(MakeDataUri(page, "text/html"));
}

void ShellClient::OnBeforeDownload(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefDownloadItem> download_item,
    const CefString& suggested_name,
    CefRefPtr<CefBeforeDownloadCallback> callback) {
  // The save dialog lets the user choose where the file goes.
  callback->Continue(suggested_name, true);
}

bool IsChromeRuntime() {
  if (g_chrome_runtime == -1) {
    CefRefPtr<CefCommandLine> command_line =
        CefCommandLine::GetGlobalCommandLine();
    g_chrome_runtime = command_line->HasSwitch("enable-chrome-runtime") ? 1 : 0;
  }
  return g_chrome_runtime == 1;
}

std::string MakeDataUri(const std::string& data, const std::string& mime_type) {
  const std::string base64 =
      CefURIEncode(CefBase64Encode(data.data(), data.size()), false).ToString();
  return "data:" + mime_type + ";base64," + base64;
}

void ResetChromeRuntimeCacheForTesting() {
  g_chrome_runtime = -1;
}
