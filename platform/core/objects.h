// The framework's concrete objects behind the API interfaces. They hold
// state and forward every action to the core, which talks to the engine.

#ifndef PLATFORM_CORE_OBJECTS_H_
#define PLATFORM_CORE_OBJECTS_H_

#include <map>
#include <string>
#include <vector>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_views.h"
#include "platform/core/engine.h"

namespace cef_internal {

class BrowserImpl;
class BrowserViewImpl;
class WindowImpl;

class FrameImpl : public RefCounted<CefFrame> {
 public:
  FrameImpl(BrowserImpl* browser, cef_engine::FrameId id);

  void set_url(const std::string& url) { url_ = url; }
  // The browser has gone: the frame stays an inert object.
  void Detach() { browser_ = nullptr; }

  // CefFrame:
  bool IsValid() override { return browser_ != nullptr; }
  void LoadURL(const CefString& url) override;
  bool IsMain() override { return id_ == cef_engine::kMainFrameId; }
  int64_t GetIdentifier() override;
  CefString GetName() override { return CefString(); }
  CefString GetURL() override { return CefString(url_); }
  CefRefPtr<CefBrowser> GetBrowser() override;

 private:
  BrowserImpl* browser_;  // Not owned; cleared when the browser goes.
  cef_engine::FrameId id_;
  int browser_id_;
  std::string url_;
};

// A browser and its host in one object: the host is the browser's other
// face, so GetHost never fails and both die together.
class BrowserImpl : public RefCounted<CefBrowser>, public CefBrowserHost {
 public:
  enum class CloseState {
    kOpen,           // nobody asked to close
    kUnloadPending,  // the page's beforeunload runs
    kCloseAllowed,   // the page agreed; the window may close
    kClosed,         // OnBeforeClose was sent
  };

  BrowserImpl(cef_engine::BrowserId id,
              CefRefPtr<CefClient> client,
              bool is_popup);

  cef_engine::BrowserId id() const { return id_; }
  CefRefPtr<CefClient> client() const { return client_; }
  CloseState close_state() const { return close_state_; }
  void set_close_state(CloseState state) { close_state_ = state; }
  cef_engine::WindowId window() const { return window_; }
  void set_window(cef_engine::WindowId window) { window_ = window; }
  // The view that shows the browser, in a Views window; null in a native
  // window.
  CefRefPtr<BrowserViewImpl> view() const { return view_; }
  void set_view(CefRefPtr<BrowserViewImpl> view) { view_ = view; }
  void set_loading(bool loading) { loading_ = loading; }
  // The frame with engine identifier |id|, made on first mention.
  CefRefPtr<FrameImpl> FrameFor(cef_engine::FrameId id);
  // The browser has gone: frames become invalid, links are dropped.
  void Detach();

  // CefBrowser:
  CefRefPtr<CefBrowserHost> GetHost() override;
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return is_popup_; }
  bool IsLoading() override { return loading_; }
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override;

  // CefBrowserHost:
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force_close) override;
  bool TryCloseBrowser() override;
  CefWindowHandle GetWindowHandle() override;
  CefRefPtr<CefClient> GetClient() override { return client_; }
  void SetFocus(bool focus) override;

 private:
  cef_engine::BrowserId id_;
  CefRefPtr<CefClient> client_;
  bool is_popup_;
  bool loading_ = false;
  CloseState close_state_ = CloseState::kOpen;
  cef_engine::WindowId window_ = 0;
  // The browser and its view hold each other: neither may go while the
  // other is in use, whoever drops the last outside reference first. The
  // core breaks the cycle when it destroys the browser (Core::DestroyBrowser
  // clears the view's reference, Detach this one), and every browser is
  // destroyed, at the latest by CefShutdown.
  CefRefPtr<BrowserViewImpl> view_;
  std::map<cef_engine::FrameId, CefRefPtr<FrameImpl>> frames_;
};

class BrowserViewImpl : public RefCounted<CefBrowserView> {
 public:
  BrowserViewImpl(CefRefPtr<CefClient> client,
                  const std::string& url,
                  CefRefPtr<CefBrowserViewDelegate> delegate);

  CefRefPtr<CefClient> client() const { return client_; }
  const std::string& url() const { return url_; }
  CefRefPtr<CefBrowserViewDelegate> delegate() const { return delegate_; }
  CefRefPtr<BrowserImpl> browser() const { return browser_; }
  void set_browser(CefRefPtr<BrowserImpl> browser) { browser_ = browser; }
  WindowImpl* window() const { return window_; }
  void set_window(WindowImpl* window) { window_ = window; }

  // CefView:
  CefRefPtr<CefBrowserView> AsBrowserView() override { return this; }
  CefRefPtr<CefWindow> GetWindow() override;
  CefRefPtr<CefViewDelegate> GetDelegate() override { return delegate_.get(); }
  void RequestFocus() override;
  CefSize GetSize() override;
  // CefBrowserView:
  CefRefPtr<CefBrowser> GetBrowser() override;

 private:
  CefRefPtr<CefClient> client_;
  std::string url_;
  CefRefPtr<CefBrowserViewDelegate> delegate_;
  // Holds the browser, which holds this view back (see BrowserImpl::view_).
  CefRefPtr<BrowserImpl> browser_;
  WindowImpl* window_ = nullptr;  // Not owned; the window owns its views.
};

class WindowImpl : public RefCounted<CefWindow> {
 public:
  WindowImpl(cef_engine::WindowId id,
             CefRefPtr<CefWindowDelegate> delegate,
             CefSize size);

  cef_engine::WindowId id() const { return id_; }
  CefRefPtr<CefWindowDelegate> delegate() const { return delegate_; }
  const std::vector<CefRefPtr<CefView>>& children() const { return children_; }
  void AppendChild(CefRefPtr<CefView> view) { children_.push_back(view); }
  void set_visible(bool visible) { visible_ = visible; }
  void set_title(const CefString& title) { title_ = title; }
  CefSize size() const { return size_; }
  void set_size(CefSize size) { size_ = size; }
  // The window is gone: children and delegate are dropped.
  void Detach();

  // CefView:
  CefRefPtr<CefBrowserView> AsBrowserView() override { return nullptr; }
  CefRefPtr<CefWindow> GetWindow() override;
  CefRefPtr<CefViewDelegate> GetDelegate() override { return delegate_.get(); }
  void RequestFocus() override {}
  CefSize GetSize() override { return size_; }
  // CefPanel:
  void AddChildView(CefRefPtr<CefView> view) override;
  size_t GetChildViewCount() override { return children_.size(); }
  // CefWindow:
  void Show() override;
  void Hide() override;
  bool IsVisible() override { return visible_; }
  void Close() override;
  bool IsClosed() override { return closed_; }
  void SetTitle(const CefString& title) override;
  CefString GetTitle() override { return title_; }
  CefWindowHandle GetWindowHandle() override;

 private:
  cef_engine::WindowId id_;
  CefRefPtr<CefWindowDelegate> delegate_;
  CefSize size_;
  std::vector<CefRefPtr<CefView>> children_;
  bool visible_ = false;
  bool closed_ = false;
  CefString title_;
};

// A snapshot of a download, as of the report it came with.
class DownloadItemImpl : public RefCounted<CefDownloadItem> {
 public:
  DownloadItemImpl(cef_engine::DownloadId id,
                   const cef_engine::DownloadInfo& info);

  // CefDownloadItem:
  bool IsValid() override { return true; }
  bool IsInProgress() override;
  bool IsComplete() override;
  bool IsCanceled() override;
  int64_t GetReceivedBytes() override { return info_.received_bytes; }
  int64_t GetTotalBytes() override { return info_.total_bytes; }
  uint32_t GetId() override { return id_; }
  CefString GetURL() override { return CefString(info_.url); }
  CefString GetSuggestedFileName() override {
    return CefString(info_.suggested_name);
  }
  CefString GetFullPath() override { return CefString(info_.full_path); }
  CefString GetMimeType() override { return CefString(info_.mime_type); }

 private:
  cef_engine::DownloadId id_;
  cef_engine::DownloadInfo info_;
};

// Continue() lets the download go on; dropping the callback without it
// cancels the download, so that no download is left waiting for ever.
class BeforeDownloadCallbackImpl
    : public RefCounted<CefBeforeDownloadCallback> {
 public:
  explicit BeforeDownloadCallbackImpl(cef_engine::DownloadId id);
  ~BeforeDownloadCallbackImpl() override;

  // CefBeforeDownloadCallback:
  void Continue(const CefString& download_path, bool show_dialog) override;

 private:
  cef_engine::DownloadId id_;
  bool used_ = false;
};

class DownloadItemCallbackImpl : public RefCounted<CefDownloadItemCallback> {
 public:
  explicit DownloadItemCallbackImpl(cef_engine::DownloadId id) : id_(id) {}

  // CefDownloadItemCallback:
  void Cancel() override;
  void Pause() override;
  void Resume() override;

 private:
  cef_engine::DownloadId id_;
};

}  // namespace cef_internal

#endif  // PLATFORM_CORE_OBJECTS_H_
