#include "platform/engines/win32/webview_browser.h"

#include <cstdio>
#include <utility>

#include "platform/core/page_texts.h"
#include "platform/engines/win32/net_errors.h"
#include "platform/engines/win32/notices.h"
#include "platform/engines/win32/page_dialogs.h"
#include "platform/engines/win32/wide_strings.h"
#include "platform/engines/win32/window_dialogs.h"

namespace win32_engine {

namespace {

using cef_engine::FrameId;
using cef_engine::kMainFrameId;

constexpr wchar_t kCloseAddress[] = L"about:blank";
// How long after the user chose to wait for an unresponsive page it is
// not asked about again.
constexpr ULONGLONG kWaitBeforeAskingAgainMs = 30000;

// |text| as a JavaScript string literal.
std::wstring ScriptString(const std::wstring& text) {
  // For example, a"b comes out as "a\"b", outer quotes included.
  std::wstring literal = L"\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      literal.push_back(L'\\');
      literal.push_back(c);
    } else if (c < 0x20 || c == 0x2028 || c == 0x2029) {
      wchar_t escape[8];
      std::swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(c));
      literal += escape;
    } else {
      literal.push_back(c);
    }
  }
  literal.push_back(L'"');
  return literal;
}

// Turns off the input of |window|'s child windows, the web view's among
// them, while it lives, and on again those it turned off.
class PageInputBlocker {
 public:
  explicit PageInputBlocker(HWND window) {
    if (!window)
      return;
    for (HWND child = GetWindow(window, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
      // A child that was already disabled is not recorded, so the destructor does not enable a
      // window that someone else had turned off.
      if (IsWindowEnabled(child)) {
        EnableWindow(child, FALSE);
        disabled_.push_back(child);
      }
    }
  }
  // A copy would enable the windows when it died, while the first blocker still meant them to be
  // off.
  PageInputBlocker(const PageInputBlocker&) = delete;
  PageInputBlocker& operator=(const PageInputBlocker&) = delete;
  ~PageInputBlocker() {
    for (HWND child : disabled_) {
      // A child can be destroyed while the dialog runs its message loop.
      if (IsWindow(child))
        EnableWindow(child, TRUE);
    }
  }

 private:
  std::vector<HWND> disabled_;
};

}  // namespace

WebViewBrowser::WebViewBrowser(cef_engine::BrowserId id,
                               const std::string& url,
                               Host* host,
                               cef_engine::EngineObserver* observer)
    : id_(id), url_(url), host_(host), observer_(observer) {}

// Close does nothing the second time, so an earlier explicit Close is fine. By now the weak
// pointers no longer lock, so posted tasks and late runtime callbacks find no browser.
WebViewBrowser::~WebViewBrowser() {
  Close();
}

template <typename... Args>
std::function<HRESULT(Args...)> WebViewBrowser::Bind(
    void (WebViewBrowser::*method)(Args...)) {
  // The runtime keeps the handler for as long as it is registered; a shared pointer here would
  // keep the browser alive with it. This needs the browser to be owned by a shared_ptr, or the
  // weak pointer is empty and events are dropped.
  std::weak_ptr<WebViewBrowser> self = weak_from_this();
  return [self, method](Args... args) {
    // Held for the call: the core may close this browser meanwhile.
    if (std::shared_ptr<WebViewBrowser> browser = self.lock()) {
      if (!browser->closed_)
        (browser.get()->*method)(args...);
    }
    return S_OK;
  };
}

void WebViewBrowser::AdoptNewWindowRequest(
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args,
    ComPtr<ICoreWebView2Deferral> deferral) {
  // To be called before the controller arrives: OnControllerCreated looks at the deferral to
  // decide between answering the opener and loading url_. Until the deferral completes, the
  // opener's window.open waits.
  new_window_request_ = std::move(args);
  new_window_deferral_ = std::move(deferral);
}

void WebViewBrowser::Create(ICoreWebView2Environment* environment,
                            HWND parent) {
  // parent_ also marks a creation under way, so a second call before the answer is ignored. It
  // stays set after a failure, and the creation is then not tried again.
  if (closed_ || controller_ || parent_)
    return;
  parent_ = parent;
  std::weak_ptr<WebViewBrowser> self = weak_from_this();
  auto handler =
      Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::
          Create([self](HRESULT result, ICoreWebView2Controller* controller) {
            std::shared_ptr<WebViewBrowser> browser = self.lock();
            if (browser && !browser->closed_) {
              browser->OnControllerCreated(result, controller);
            } else if (controller) {
              // Made for a browser that is gone meanwhile.
              controller->Close();
            }
            return S_OK;
          });
  const HRESULT result =
      environment->CreateCoreWebView2Controller(parent, handler.get());
  // A request refused at once takes the same path as a failure reported later, so the message and
  // the opener's answer come from one place.
  if (FAILED(result))
    OnControllerCreated(result, nullptr);
}

void WebViewBrowser::OnControllerCreated(HRESULT result,
                                         ICoreWebView2Controller* controller) {
  if (SUCCEEDED(result) && controller) {
    controller_ = controller;
    controller_->get_CoreWebView2(web_view_.Receive());
  }
  if (!web_view_) {
    if (controller_)
      controller_->Close();
    controller_.Reset();
    AnswerNewWindowRequest(nullptr);
    // Ended with its window (the runtime aborts a web view whose parent is
    // destroyed): there is nobody to tell.
    if (result == E_ABORT || !IsWindow(parent_))
      return;
    ShowMessage(CouldNotCreateText(FAILED(result) ? result : E_NOINTERFACE));
    return;
  }

  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(web_view_->get_Settings(settings.Receive())) && settings) {
    // The page's dialogs come to us (OnScriptDialogOpening): that is how a
    // close learns whether the page lets itself go. Nothing else is
    // switched off: window.print(), Ctrl+P and the context menu's Print
    // open the runtime's own print preview, with the system's printers and
    // Save as PDF, and its keys and context menu stay as the runtime has
    // them.
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  }
  Listen();
  UINT32 process_id = 0;
  if (SUCCEEDED(web_view_->get_BrowserProcessId(&process_id)))
    host_->OnBrowserProcessStarted(process_id);

  controller_->put_Bounds(bounds_);
  UpdateVisibility();
  if (wants_focus_ || GetFocus() == parent_)
    Focus();

  if (new_window_deferral_) {
    // A popup: the runtime loads the opener's request into it.
    AnswerNewWindowRequest(web_view_.get());
  } else {
    Navigate(url_);
  }
  host_->OnContentChanged(id_);
}

// Adds the handler of one event, and what removes it again.
#define LISTEN(source, event, Handler, method)                              \
  do {                                                                      \
    EventRegistrationToken token = {};                                      \
    if (SUCCEEDED(source->add_##event(                                      \
            Callback<Handler>::Create(Bind(&WebViewBrowser::method)).get(), \
            &token))) {                                                     \
      remove_handlers_.push_back(                                           \
          [source, token] { source->remove_##event(token); });              \
    }                                                                       \
  } while (false)

void WebViewBrowser::Listen() {
  ComPtr<ICoreWebView2> web_view = web_view_;
  LISTEN(web_view, NavigationStarting,
         ICoreWebView2NavigationStartingEventHandler, OnNavigationStarting);
  LISTEN(web_view, NavigationCompleted,
         ICoreWebView2NavigationCompletedEventHandler, OnNavigationCompleted);
  LISTEN(web_view, FrameNavigationStarting,
         ICoreWebView2NavigationStartingEventHandler,
         OnFrameNavigationStarting);
  LISTEN(web_view, FrameNavigationCompleted,
         ICoreWebView2NavigationCompletedEventHandler,
         OnFrameNavigationCompleted);
  LISTEN(web_view, SourceChanged, ICoreWebView2SourceChangedEventHandler,
         OnSourceChanged);
  LISTEN(web_view, DocumentTitleChanged,
         ICoreWebView2DocumentTitleChangedEventHandler, OnDocumentTitleChanged);
  LISTEN(web_view, NewWindowRequested,
         ICoreWebView2NewWindowRequestedEventHandler, OnNewWindowRequested);
  LISTEN(web_view, WindowCloseRequested,
         ICoreWebView2WindowCloseRequestedEventHandler, OnWindowCloseRequested);
  LISTEN(web_view, ScriptDialogOpening,
         ICoreWebView2ScriptDialogOpeningEventHandler, OnScriptDialogOpening);
  LISTEN(web_view, ProcessFailed, ICoreWebView2ProcessFailedEventHandler,
         OnProcessFailed);
  LISTEN(web_view, ContainsFullScreenElementChanged,
         ICoreWebView2ContainsFullScreenElementChangedEventHandler,
         OnContainsFullScreenElementChanged);
  // Runtimes too old for downloads of ours save them their own way.
  if (ComPtr<ICoreWebView2_4> web_view_4 = web_view_.As<ICoreWebView2_4>()) {
    LISTEN(web_view_4, DownloadStarting,
           ICoreWebView2DownloadStartingEventHandler, OnDownloadStarting);
  }
}

#undef LISTEN

void WebViewBrowser::ShowMessage(std::wstring message) {
  // A message that is not empty hides the web view, so it must be set before UpdateVisibility.
  // Load clears it again when a new page replaces a dead one.
  message_ = std::move(message);
  UpdateVisibility();
  host_->OnContentChanged(id_);
}

void WebViewBrowser::SetBounds(const RECT& bounds) {
  bounds_ = bounds;
  if (controller_)
    controller_->put_Bounds(bounds_);
}

void WebViewBrowser::SetVisible(bool visible) {
  visible_ = visible;
  UpdateVisibility();
}

void WebViewBrowser::UpdateVisibility() {
  // Both conditions must hold: with visible_ true and a message set, the controller gets FALSE.
  if (controller_)
    controller_->put_IsVisible(visible_ && message_.empty() ? TRUE : FALSE);
}

void WebViewBrowser::NotifyParentMoved() {
  if (controller_)
    controller_->NotifyParentWindowPositionChanged();
}

void WebViewBrowser::Focus() {
  // Remembers the wish only while there is no controller; OnControllerCreated then calls Focus
  // again, which clears it.
  wants_focus_ = !controller_;
  if (controller_)
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebViewBrowser::Load(FrameId frame, const std::string& url) {
  if (closed_)
    return;
  // The main frame can be loaded at any time before Close. Another frame can be loaded only under
  // an id that OnFrameNavigationCompleted handed out with a failure, which serves to put a page in
  // the failed frame's place.
  if (frame == kMainFrameId) {
    url_ = url;
    if (!web_view_)
      return;  // Loaded once the web view exists.
    if (page_gone_) {
      // A new page brings a new renderer.
      page_gone_ = false;
      page_stopped_ = false;
      message_.clear();
      UpdateVisibility();
      host_->OnContentChanged(id_);
    }
    Navigate(url);
    return;
  }
  auto it = failed_frames_.find(frame);
  if (it == failed_frames_.end() || !web_view_)
    return;
  // The frame is found by its address: the script looks in the top document for frames whose src
  // is the one that failed, and points them at the new page. Two frames with the same failed
  // address are both changed. ScriptString keeps quotes and line ends in an address from breaking
  // the script.
  const std::wstring script =
      L"(function(failed, page) {"
      L"  for (const frame of document.querySelectorAll('iframe, frame'))"
      L"    if (frame.src === failed) frame.src = page;"
      L"})(" +
      ScriptString(it->second) + L", " + ScriptString(WideFromUtf8(url)) +
      L");";
  // Erased only after the script text has been built from it. The id works once; a second Load
  // with it returns early.
  failed_frames_.erase(it);
  web_view_->ExecuteScript(
      script.c_str(),
      Callback<ICoreWebView2ExecuteScriptCompletedHandler>::Create(nullptr)
          .get());
}

void WebViewBrowser::Reload() {
  // Works only after the page's renderer has exited. The loss of the whole browser process sets
  // page_gone_ but not page_stopped_. source_ is preferred because the user may have moved on from
  // url_ since.
  if (page_stopped_)
    Load(kMainFrameId, source_.empty() ? url_ : source_);
}

void WebViewBrowser::Navigate(const std::string& url) {
  if (SUCCEEDED(web_view_->Navigate(WideFromUtf8(url).c_str())))
    return;
  // The runtime refused the address outright.
  observer_->OnAddressRefused(id_, kMainFrameId, url);
}

void WebViewBrowser::SetLoading(bool loading) {
  // Reports changes only: a navigation that starts while another is loading causes no second call.
  // The field is set before the observer runs, so a nested call sees the new state.
  if (loading_ == loading)
    return;
  loading_ = loading;
  observer_->OnLoadingStateChanged(id_, loading);
}

void WebViewBrowser::RunBeforeUnload() {
  if (closed_)
    return;
  if (!web_view_ || page_gone_) {
    // No page that could ask to stay.
    FinishUnload(true);
    return;
  }
  // A close already being asked will bring its own answer; a second navigation would ask the page
  // twice.
  if (unload_ == Unload::kPending)
    return;
  // Set before navigating, so that the events that follow are taken as part of the close. It ends
  // when the blank navigation completes, when the user declines the leave dialog, or when the
  // page's process exits.
  unload_ = Unload::kPending;
  if (FAILED(web_view_->Navigate(kCloseAddress))) {
    unload_ = Unload::kNone;
    FinishUnload(true);
  }
}

void WebViewBrowser::FinishUnload(bool proceed) {
  // Kept open: the page may show its dialogs again.
  if (!proceed)
    host_->Dialogs().SetClosing(id_, false);
  std::weak_ptr<WebViewBrowser> self = weak_from_this();
  // Posted because this is reached from inside runtime events and dialog code, where the
  // observer's response, such as closing the browser, would pull the web view from under its
  // caller.
  host_->PostTask([self, proceed] {
    std::shared_ptr<WebViewBrowser> browser = self.lock();
    if (browser && !browser->closed_)
      browser->observer_->OnBeforeUnloadDone(browser->id_, proceed);
  });
}

void WebViewBrowser::AnswerNewWindowRequest(ICoreWebView2* web_view) {
  if (!new_window_deferral_)
    return;
  // The new window must be set before the deferral completes, since completing it lets the opener
  // go on.
  if (web_view)
    new_window_request_->put_NewWindow(web_view);
  // Without a window of ours, the page's window.open answers null rather
  // than the runtime opening a window of its own.
  new_window_request_->put_Handled(TRUE);
  // Moved out before Complete, so that a later or nested call, such as the one in Close, finds no
  // request and the opener is answered once.
  ComPtr<ICoreWebView2Deferral> deferral = std::move(new_window_deferral_);
  new_window_request_.Reset();
  deferral->Complete();
}

void WebViewBrowser::Close() {
  if (closed_)
    return;
  // Set first, so that whatever the steps below trigger is ignored. The handlers are removed while
  // the web view still exists, and the controller is closed before its references are dropped.
  closed_ = true;
  for (auto& remove : remove_handlers_)
    remove();
  remove_handlers_.clear();
  AnswerNewWindowRequest(nullptr);
  if (controller_)
    controller_->Close();
  web_view_.Reset();
  controller_.Reset();
}

// ------------------------------------------------------------ Navigation

void WebViewBrowser::OnNavigationStarting(
    ICoreWebView2* sender,
    ICoreWebView2NavigationStartingEventArgs* args) {
  UINT64 navigation = 0;
  args->get_NavigationId(&navigation);
  std::wstring uri =
      TakeString([&](LPWSTR* value) { return args->get_Uri(value); });
  if (unload_ == Unload::kPending && uri == kCloseAddress) {
    close_navigations_.insert(navigation);
    return;
  }
  BOOL redirected = FALSE;
  if (SUCCEEDED(args->get_IsRedirected(&redirected)) && redirected &&
      navigations_.count(navigation)) {
    // The same load, gone on to another address: no new document yet,
    // and the page's dialogs count on.
    navigations_[navigation] = std::move(uri);
    return;
  }
  navigations_[navigation] = std::move(uri);
  // A new document: the frames of the old one are gone, and its dialogs
  // count from none again.
  failed_frames_.clear();
  frame_navigations_.clear();
  dialog_policy_.OnNewDocument();
  SetLoading(true);
  if (!closed_)
    observer_->OnLoadStarted(id_, kMainFrameId);
}

void WebViewBrowser::OnNavigationCompleted(
    ICoreWebView2* sender,
    ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 navigation = 0;
  args->get_NavigationId(&navigation);
  if (close_navigations_.erase(navigation)) {
    // Whatever its outcome, the page did not ask to stay (a page that asks,
    // and is kept, has its answer from the dialog).
    if (unload_ == Unload::kPending) {
      unload_ = Unload::kNone;
      FinishUnload(true);
    }
    return;
  }
  BOOL success = FALSE;
  args->get_IsSuccess(&success);
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  args->get_WebErrorStatus(&status);
  int http_status = 0;
  if (auto args2 = ComPtr<ICoreWebView2NavigationCompletedEventArgs>(args)
                       .As<ICoreWebView2NavigationCompletedEventArgs2>()) {
    args2->get_HttpStatusCode(&http_status);
  }
  std::wstring uri;
  if (auto it = navigations_.find(navigation); it != navigations_.end()) {
    uri = std::move(it->second);
    navigations_.erase(it);
  } else {
    uri = TakeString([&](LPWSTR* value) { return sender->get_Source(value); });
  }
  const NavigationOutcome outcome = OutcomeOf(success, status, http_status);
  if (success)
    MarkDocumentShown();
  if (outcome.failed) {
    observer_->OnLoadFailed(id_, kMainFrameId, outcome.error.code,
                            outcome.error.name, Utf8FromWide(uri));
  } else {
    observer_->OnLoadFinished(id_, kMainFrameId, outcome.http_status);
  }
  if (!closed_ && navigations_.empty())
    SetLoading(false);
}

void WebViewBrowser::OnFrameNavigationStarting(
    ICoreWebView2* sender,
    ICoreWebView2NavigationStartingEventArgs* args) {
  UINT64 navigation = 0;
  args->get_NavigationId(&navigation);
  frame_navigations_[navigation] =
      TakeString([&](LPWSTR* value) { return args->get_Uri(value); });
}

void WebViewBrowser::OnFrameNavigationCompleted(
    ICoreWebView2* sender,
    ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 navigation = 0;
  args->get_NavigationId(&navigation);
  auto it = frame_navigations_.find(navigation);
  if (it == frame_navigations_.end())
    return;
  const std::wstring uri = std::move(it->second);
  frame_navigations_.erase(it);
  BOOL success = FALSE;
  args->get_IsSuccess(&success);
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  args->get_WebErrorStatus(&status);
  const NavigationOutcome outcome = OutcomeOf(success, status, 0);
  // Frames that load are not reported, nor are those cut off by a page on its way out.
  if (!outcome.failed || unload_ == Unload::kPending)
    return;
  const FrameId frame = next_frame_id_++;
  // Recorded before the observer is told, because it may call Load with this id from inside the
  // call. |uri| is a copy, so it survives the erase there.
  failed_frames_[frame] = uri;
  observer_->OnLoadFailed(id_, frame, outcome.error.code, outcome.error.name,
                          Utf8FromWide(uri));
}

void WebViewBrowser::OnSourceChanged(ICoreWebView2* sender,
                                     ICoreWebView2SourceChangedEventArgs*) {
  if (unload_ == Unload::kPending)
    return;
  const std::wstring uri =
      TakeString([&](LPWSTR* value) { return sender->get_Source(value); });
  // A new address is a committed document; a new window's first one,
  // about:blank, shows nothing.
  if (uri != L"about:blank")
    MarkDocumentShown();
  source_ = Utf8FromWide(uri);
  observer_->OnAddressChanged(id_, source_);
}

void WebViewBrowser::OnDocumentTitleChanged(ICoreWebView2* sender, IUnknown*) {
  // Keeps the title of the blank page from the observer.
  if (unload_ == Unload::kPending)
    return;
  const std::wstring title = TakeString(
      [&](LPWSTR* value) { return sender->get_DocumentTitle(value); });
  observer_->OnTitleChanged(id_, Utf16FromWide(title));
}

// ----------------------------------------------- Windows, dialogs, failures

void WebViewBrowser::OnNewWindowRequested(
    ICoreWebView2* sender,
    ICoreWebView2NewWindowRequestedEventArgs* args) {
  if (unload_ == Unload::kPending) {
    // A page on its way out opens nothing.
    args->put_Handled(TRUE);
    return;
  }
  host_->OnNewWindowRequested(id_, args);
}

void WebViewBrowser::MarkDocumentShown() {
  if (shown_document_)
    return;
  shown_document_ = true;
  observer_->OnDocumentShown(id_);
}

void WebViewBrowser::OnWindowCloseRequested(ICoreWebView2* sender, IUnknown*) {
  // The close destroys this web view: not from inside its own event.
  std::weak_ptr<WebViewBrowser> self = weak_from_this();
  host_->PostTask([self] {
    std::shared_ptr<WebViewBrowser> browser = self.lock();
    if (browser && !browser->closed_)
      browser->observer_->OnBrowserCloseRequested(browser->id_);
  });
}

void WebViewBrowser::OnScriptDialogOpening(
    ICoreWebView2* sender,
    ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  using Kind = cef_internal::PageDialogPolicy::Kind;
  using Decision = cef_internal::PageDialogPolicy::Decision;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  args->get_Kind(&kind);
  const bool leave = kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD;
  Kind policy_kind = Kind::kAlert;
  switch (kind) {
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
      policy_kind = Kind::kConfirm;
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT:
      policy_kind = Kind::kPrompt;
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD:
      policy_kind = Kind::kLeave;
      break;
  }
  WindowDialogs& dialogs = host_->Dialogs();
  dialog_policy_.SetClosing(dialogs.closing(id_));
  const Decision decision = dialog_policy_.Admit(policy_kind);
  // Answered at once: returning without Accept cancels it.
  if (decision == Decision::kCancel)
    return;
  if (decision == Decision::kLeave) {
    args->Accept();
    return;
  }
  const bool offer_stop = decision == Decision::kShowWithStop;
  ComPtr<ICoreWebView2Deferral> deferral;
  args->GetDeferral(deferral.Receive());
  ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs> request = args;
  std::weak_ptr<WebViewBrowser> self = weak_from_this();
  auto show = [self, request, deferral, kind, offer_stop](HWND owner) {
    std::shared_ptr<WebViewBrowser> browser = self.lock();
    if (!browser || browser->closed_) {
      // Dismissed with its page.
      if (deferral)
        deferral->Complete();
      return;
    }
    const std::wstring uri =
        TakeString([&](LPWSTR* value) { return request->get_Uri(value); });
    const std::wstring message =
        TakeString([&](LPWSTR* value) { return request->get_Message(value); });
    std::wstring text = TakeString(
        [&](LPWSTR* value) { return request->get_DefaultText(value); });
    const std::wstring speaker = WideFromUtf16(
        cef_internal::DialogSpeaker(Utf8FromWide(uri), browser->source_));
    bool stop_more = false;
    bool accepted = false;
    {
      // The page waits for the answer; what the user does to it meanwhile
      // would reach it afterwards, out of place.
      PageInputBlocker blocker(browser->parent_);
      accepted = RunScriptDialog(owner, kind, speaker, message, &text,
                                 offer_stop, &stop_more);
    }
    if (browser->closed_) {
      if (deferral)
        deferral->Complete();
      return;
    }
    browser->dialog_policy_.OnAnswered(stop_more);
    if (accepted) {
      if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT)
        request->put_ResultText(text.c_str());
      request->Accept();
    }
    if (deferral)
      deferral->Complete();
    if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD && !accepted &&
        browser->unload_ == Unload::kPending) {
      // The user keeps the page: the close is off.
      browser->unload_ = Unload::kNone;
      browser->FinishUnload(false);
    }
  };
  // Never shown (its window closed, or its page went, first): cancelled.
  auto cancel = [deferral] {
    if (deferral)
      deferral->Complete();
  };
  dialogs.Add(
      id_, std::move(show), std::move(cancel),
      leave ? WindowDialogs::OnClose::kKeep : WindowDialogs::OnClose::kDismiss,
      /*of_page=*/true);
}

void WebViewBrowser::OnProcessFailed(
    ICoreWebView2* sender,
    ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind =
      COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  args->get_ProcessFailedKind(&kind);
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
    AskAboutUnresponsivePage();
    return;
  }
  OnPageProcessGone(kind);
}

void WebViewBrowser::OnPageProcessGone(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      page_gone_ = true;
      page_stopped_ = true;
      // With the page's address on the line after it, and a Reload button.
      ShowMessage(WideFromUtf16(cef_internal::kStoppedPageHeading) +
                  L"\r\n\r\n" +
                  WideFromUtf16(cef_internal::kStoppedPageDetail) +
                  L"\r\n\r\n" + WideFromUtf8(source_.empty() ? url_ : source_));
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      page_gone_ = true;
      ShowMessage(kBrowserProcessGoneText);
      host_->OnBrowserProcessExited();
      break;
    default:
      // The runtime recovers from the others itself (a GPU process, a
      // sub-frame's renderer).
      return;
  }
  // The page's own dialogs go with it; nobody waits for their answers.
  host_->Dialogs().OnPageGone(id_);
  navigations_.clear();
  if (!closed_)
    SetLoading(false);
  if (unload_ == Unload::kPending) {
    unload_ = Unload::kNone;
    FinishUnload(true);
  }
}

void WebViewBrowser::AskAboutUnresponsivePage() {
  // The runtime reports the page every few seconds while it hangs: asked
  // once at a time, and after Wait not again for a while, as browsers do.
  if (asking_unresponsive_ || page_gone_ ||
      GetTickCount64() < ask_unresponsive_after_) {
    return;
  }
  asking_unresponsive_ = true;
  std::weak_ptr<WebViewBrowser> self = weak_from_this();
  host_->Dialogs().Add(
      id_,
      [self](HWND owner) {
        std::shared_ptr<WebViewBrowser> browser = self.lock();
        if (!browser || browser->closed_)
          return;
        const bool exit =
            AskYesNo(owner, kPageUnresponsiveTitle, kPageUnresponsiveText,
                     kPageUnresponsiveExit, kPageUnresponsiveWait);
        browser->asking_unresponsive_ = false;
        // Dismissed (the window closes, the page went meanwhile): nothing
        // was chosen.
        if (browser->closed_ || browser->host_->Dialogs().dismissed())
          return;
        if (!exit) {
          browser->ask_unresponsive_after_ =
              GetTickCount64() + kWaitBeforeAskingAgainMs;
          return;
        }
        // The page is left as if its renderer had ended: the window says
        // so and offers Reload, and closes without asking the page.
        browser->OnPageProcessGone(
            COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
      },
      [self] {
        if (std::shared_ptr<WebViewBrowser> browser = self.lock())
          browser->asking_unresponsive_ = false;
      },
      WindowDialogs::OnClose::kDismiss, /*of_page=*/true);
}

void WebViewBrowser::OnDownloadStarting(
    ICoreWebView2* sender,
    ICoreWebView2DownloadStartingEventArgs* args) {
  // Still inside the event: the host has to settle the download or take a deferral before it
  // returns.
  host_->OnDownloadStarting(id_, args);
}

void WebViewBrowser::OnContainsFullScreenElementChanged(ICoreWebView2* sender,
                                                        IUnknown*) {
  BOOL full_screen = FALSE;
  if (FAILED(sender->get_ContainsFullScreenElement(&full_screen)))
    full_screen = FALSE;
  host_->OnFullScreenChanged(id_, full_screen != FALSE);
}

}  // namespace win32_engine
