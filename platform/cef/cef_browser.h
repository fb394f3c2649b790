// Browsers, their hosts and frames.

#ifndef PLATFORM_CEF_CEF_BROWSER_H_
#define PLATFORM_CEF_CEF_BROWSER_H_

#include <cstdint>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_types.h"

class CefBrowser;
class CefBrowserHost;
class CefClient;
class CefDictionaryValue;
class CefRequestContext;

// One frame of a browser's page: the main frame or a sub-frame.
class CefFrame : public virtual CefBaseRefCounted {
 public:
  // Whether the frame still exists in its page.
  virtual bool IsValid() = 0;
  // Loads |url| into this frame.
  virtual void LoadURL(const CefString& url) = 0;
  // Whether this is the page's main frame.
  virtual bool IsMain() = 0;
  // Identifier, unique in the process.
  virtual int64_t GetIdentifier() = 0;
  // The frame's name, as the page gave it.
  virtual CefString GetName() = 0;
  // The address the frame shows, as last reported.
  virtual CefString GetURL() = 0;
  // The browser the frame belongs to.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
};

// One browser: a page with its history, shown in a window.
class CefBrowser : public virtual CefBaseRefCounted {
 public:
  // The browser's host. Never null.
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  // Identifier, unique in the process.
  virtual int GetIdentifier() = 0;
  // Whether |that| denotes this same browser.
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  // Whether a page opened this browser.
  virtual bool IsPopup() = 0;
  // Whether the browser is loading.
  virtual bool IsLoading() = 0;
  // The page's main frame.
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  // The frame with |identifier|, or null.
  virtual CefRefPtr<CefFrame> GetFrame(int64_t identifier) = 0;
};

// The browser's side that its window and the program talk to.
class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  // Asks the framework to create a browser in a native window described by
  // |window_info|, served by |client|, showing |url|. The window and the
  // browser are created later, from the message loop; the client hears of
  // the browser in OnAfterCreated. Answers whether the request was taken.
  static bool CreateBrowser(const CefWindowInfo& window_info,
                            CefRefPtr<CefClient> client,
                            const CefString& url,
                            const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extra_info,
                            CefRefPtr<CefRequestContext> request_context);

  // The browser this host belongs to.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Starts closing the browser. Without |force_close| the page's unload
  // handlers run first and may keep it open.
  virtual void CloseBrowser(bool force_close) = 0;
  // Asks whether the browser's window may close now. The first call starts
  // the close (the page's unload handlers run) and answers false; once the
  // page has agreed and the client let the framework close the window, the
  // answer is true.
  virtual bool TryCloseBrowser() = 0;
  // Handle of the top-level window hosting the browser, a Views window's
  // too; null before the browser is in a window and after it has closed.
  virtual CefWindowHandle GetWindowHandle() = 0;
  // The client that serves the browser.
  virtual CefRefPtr<CefClient> GetClient() = 0;
  // With |focus|, gives the browser the keyboard focus. Without, does
  // nothing: the focus leaves a browser when another one takes it.
  virtual void SetFocus(bool focus) = 0;
};

// Opaque values the program may pass along with a new browser.
class CefDictionaryValue : public virtual CefBaseRefCounted {};
class CefRequestContext : public virtual CefBaseRefCounted {};

#endif  // PLATFORM_CEF_CEF_BROWSER_H_
