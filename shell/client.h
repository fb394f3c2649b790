// The one client object of the browser process: it serves every browser,
// keeps the list of open browsers and ends the message loop when the last
// one has closed. It also turns page titles into window captions, replaces
// failed loads by an error page and lets downloads go on.

#ifndef SHELL_CLIENT_H_
#define SHELL_CLIENT_H_

#include <list>
#include <string>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_string.h"

class ShellClient : public CefClient,
                    public CefDisplayHandler,
                    public CefLifeSpanHandler,
                    public CefLoadHandler,
                    public CefDownloadHandler {
 public:
  // |use_views|: whether browsers are hosted in Views windows. The new
  // client becomes the process-wide instance.
  explicit ShellClient(bool use_views);

  ShellClient(const ShellClient&) = delete;
  ShellClient& operator=(const ShellClient&) = delete;

  // The process-wide client, or null while none exists. Adds no reference.
  static ShellClient* GetInstance();

  // CefClient:
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override;
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override;
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override;
  CefRefPtr<CefLoadHandler> GetLoadHandler() override;

  // CefDisplayHandler:
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override;

  // CefLifeSpanHandler:
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefLoadHandler:
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode,
                   const CefString& errorText,
                   const CefString& failedUrl) override;

  // CefDownloadHandler:
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefDownloadItem> download_item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;

 private:
  // Deleted through Release only; drops the browsers still listed.
  ~ShellClient() override;

  // Gives |title| to the native window that hosts |browser|.
  void ApplyNativeTitle(CefRefPtr<CefBrowser> browser, const CefString& title);

  const bool use_views;
  // The open browsers, oldest first; one reference each.
  std::list<CefRefPtr<CefBrowser>> browser_list;

  IMPLEMENT_REFCOUNTING(ShellClient);
};

// Whether the framework runs its Chrome runtime ("enable-chrome-runtime" on
// the global command line). Looked up at the first call, then cached for the
// life of the process.
bool IsChromeRuntime();

// "data:" URI of |data| with |mime_type|, its bytes in escaped Base64.
std::string MakeDataUri(const std::string& data, const std::string& mime_type);

// For tests only: forgets the cached answer of IsChromeRuntime, as if the
// process had just started.
void ResetChromeRuntimeCacheForTesting();

#endif  // SHELL_CLIENT_H_
