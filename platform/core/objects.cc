#include "platform/core/objects.h"

#include "platform/base/call_record.h"
#include "platform/core/core.h"

namespace cef_internal {

namespace {

// Takes 64 bits so that a frame identifier keeps its high half, which holds the browser's number.
std::string IdText(int64_t id) {
  return std::to_string(id);
}

}  // namespace

// ---------------------------------------------------------------- FrameImpl

FrameImpl::FrameImpl(BrowserImpl* browser, cef_engine::FrameId id)
    : browser_(browser), id_(id), browser_id_(browser->id()) {}

void FrameImpl::LoadURL(const CefString& url) {
  RECORD_API_CALL("LoadURL", {IdText(GetIdentifier()), url.ToString()});
  if (browser_)
    Core::Get().LoadUrl(browser_, id_, url.ToString());
}

// Browser 2 with engine frame 3 gives 2 * 4294967296 + 3 = 8589934595. The cast must come before
// the shift, as shifting a 32-bit int by 32 is undefined.
int64_t FrameImpl::GetIdentifier() {
  // Unique in the process: the browser in the high half, the engine's frame
  // number in the low half.
  return (static_cast<int64_t>(browser_id_) << 32) + id_;
}

CefRefPtr<CefBrowser> FrameImpl::GetBrowser() {
  return static_cast<CefBrowser*>(browser_);
}

// -------------------------------------------------------------- BrowserImpl

BrowserImpl::BrowserImpl(cef_engine::BrowserId id,
                         CefRefPtr<CefClient> client,
                         bool is_popup)
    : id_(id), client_(client), is_popup_(is_popup) {}

CefRefPtr<FrameImpl> BrowserImpl::FrameFor(cef_engine::FrameId id) {
  // The lookup inserts an empty reference for a new id, and taking the slot by reference lets the
  // assignment below fill the map itself. Later calls therefore return the same object, with the
  // address set on it.
  auto& frame = frames_[id];
  if (!frame)
    frame = new FrameImpl(this, id);
  return frame;
}

void BrowserImpl::Detach() {
  // The program may hold frames longer than the map does, so each must lose its raw browser
  // pointer before the map is cleared.
  for (auto& [id, frame] : frames_)
    frame->Detach();
  frames_.clear();
  // This may free the view along with a reference it holds to this browser. The caller must hold
  // its own reference throughout, since client_ is still touched afterwards.
  view_ = nullptr;
  client_ = nullptr;
}

CefRefPtr<CefBrowserHost> BrowserImpl::GetHost() {
  RECORD_API_CALL("GetHost", {IdText(id_)});
  return static_cast<CefBrowserHost*>(this);
}

bool BrowserImpl::IsSame(CefRefPtr<CefBrowser> that) {
  RECORD_API_CALL("IsSame", {IdText(id_), that ? IdText(that->GetIdentifier())
                                               : std::string("null")});
  return that.get() == static_cast<CefBrowser*>(this);
}

CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() {
  // Without this check FrameFor would make a fresh, valid-looking frame for a closed browser after
  // Detach had emptied the map.
  if (close_state_ == CloseState::kClosed)
    return nullptr;
  return FrameFor(cef_engine::kMainFrameId).get();
}

// Compares the full process-wide identifier, not the map's key, hence the walk. Unlike FrameFor it
// makes nothing: a frame not yet mentioned is not found.
CefRefPtr<CefFrame> BrowserImpl::GetFrame(int64_t identifier) {
  for (auto& [id, frame] : frames_) {
    if (frame->GetIdentifier() == identifier)
      return frame.get();
  }
  return nullptr;
}

void BrowserImpl::CloseBrowser(bool force_close) {
  RECORD_API_CALL("CloseBrowser",
                  {IdText(id_), force_close ? "true" : "false"});
  Core::Get().CloseBrowser(this, force_close);
}

bool BrowserImpl::TryCloseBrowser() {
  RECORD_API_CALL("TryCloseBrowser", {IdText(id_)});
  return Core::Get().TryCloseBrowser(this);
}

CefWindowHandle BrowserImpl::GetWindowHandle() {
  RECORD_API_CALL("GetWindowHandle", {IdText(id_)});
  if (close_state_ == CloseState::kClosed || window_ == 0)
    return nullptr;
  return Core::HandleForWindow(window_);
}

void BrowserImpl::SetFocus(bool focus) {
  if (focus)
    Core::Get().FocusBrowser(this);
}

// ---------------------------------------------------------- BrowserViewImpl

BrowserViewImpl::BrowserViewImpl(CefRefPtr<CefClient> client,
                                 const std::string& url,
                                 CefRefPtr<CefBrowserViewDelegate> delegate)
    : client_(client), url_(url), delegate_(delegate) {}

CefRefPtr<CefWindow> BrowserViewImpl::GetWindow() {
  RECORD_API_CALL("GetWindow");
  if (!window_ || window_->IsClosed())
    return nullptr;
  return window_;
}

void BrowserViewImpl::RequestFocus() {
  RECORD_API_CALL("RequestFocus");
  if (browser_)
    Core::Get().FocusBrowser(browser_.get());
}

CefSize BrowserViewImpl::GetSize() {
  // This is the size of the whole window, not of the view's share of it; outside a window it is a
  // default CefSize.
  return window_ ? window_->size() : CefSize();
}

CefRefPtr<CefBrowser> BrowserViewImpl::GetBrowser() {
  RECORD_API_CALL("GetBrowser");
  return browser_.get();
}

// --------------------------------------------------------------- WindowImpl

WindowImpl::WindowImpl(cef_engine::WindowId id,
                       CefRefPtr<CefWindowDelegate> delegate,
                       CefSize size)
    : id_(id), delegate_(delegate), size_(size) {}

void WindowImpl::Detach() {
  // Set first, so that calls arriving while children and delegate are released already find the
  // window closed.
  closed_ = true;
  visible_ = false;
  for (auto& child : children_) {
    // Views can outlive the window, so their raw pointers are cleared before the list goes. The
    // cast is unchecked and relies on AsBrowserView handing out BrowserViewImpl objects only.
    if (auto view = child->AsBrowserView())
      static_cast<BrowserViewImpl*>(view.get())->set_window(nullptr);
  }
  children_.clear();
  delegate_ = nullptr;
}

CefRefPtr<CefWindow> WindowImpl::GetWindow() {
  return closed_ ? nullptr : this;
}

void WindowImpl::AddChildView(CefRefPtr<CefView> view) {
  RECORD_API_CALL("AddChildView", {IdText(id_)});
  if (!closed_ && view)
    Core::Get().AddViewToWindow(this, view);
}

void WindowImpl::Show() {
  RECORD_API_CALL("Show", {IdText(id_)});
  if (!closed_)
    Core::Get().ShowWindow(this);
}

void WindowImpl::Hide() {
  if (!closed_)
    Core::Get().HideWindow(this);
}

void WindowImpl::Close() {
  RECORD_API_CALL("Close", {IdText(id_)});
  if (!closed_)
    Core::Get().RequestWindowClose(id_);
}

void WindowImpl::SetTitle(const CefString& title) {
  RECORD_API_CALL("SetTitle", {IdText(id_), title.ToString()});
  if (!closed_)
    Core::Get().SetWindowTitle(this, title);
}

CefWindowHandle WindowImpl::GetWindowHandle() {
  return closed_ ? nullptr : Core::HandleForWindow(id_);
}

// ---------------------------------------------------------------- Downloads

DownloadItemImpl::DownloadItemImpl(cef_engine::DownloadId id,
                                   const cef_engine::DownloadInfo& info)
    : id_(id), info_(info) {}

bool DownloadItemImpl::IsInProgress() {
  return info_.state == cef_engine::DownloadInfo::State::kInProgress;
}

bool DownloadItemImpl::IsComplete() {
  return info_.state == cef_engine::DownloadInfo::State::kComplete;
}

bool DownloadItemImpl::IsCanceled() {
  return info_.state == cef_engine::DownloadInfo::State::kCanceled;
}

BeforeDownloadCallbackImpl::BeforeDownloadCallbackImpl(
    cef_engine::DownloadId id)
    : id_(id) {}

BeforeDownloadCallbackImpl::~BeforeDownloadCallbackImpl() {
  if (!used_)
    Core::Get().CancelDownload(id_);
}

void BeforeDownloadCallbackImpl::Continue(const CefString& download_path,
                                          bool show_dialog) {
  RECORD_API_CALL("Continue",
                  {download_path.ToString(), show_dialog ? "true" : "false"});
  if (used_)
    return;
  used_ = true;
  Core::Get().ContinueDownload(id_, download_path.ToString(), show_dialog);
}

// There is no used_ flag here: Cancel, Pause and Resume each forward every time, and dropping this
// callback leaves the download as it is.
void DownloadItemCallbackImpl::Cancel() {
  Core::Get().CancelDownload(id_);
}

void DownloadItemCallbackImpl::Pause() {
  Core::Get().PauseDownload(id_);
}

void DownloadItemCallbackImpl::Resume() {
  Core::Get().ResumeDownload(id_);
}

}  // namespace cef_internal
