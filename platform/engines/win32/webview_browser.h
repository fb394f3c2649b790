// One browser of the Windows engine: a WebView2 controller in the content
// area of the browser's window, and its events turned into the framework
// core's reports.
//
// Closing asks the page first. The controller's Close would drop the page
// without running its beforeunload handler, so RunBeforeUnload navigates
// the page to about:blank instead, which runs beforeunload (and, once the
// page lets go, its unload handlers) as any navigation away does. The
// runtime's own script dialogs are switched off, so the question whether
// to leave comes to the engine as a ScriptDialogOpening event of kind
// BEFOREUNLOAD and is asked in a dialog of ours: "Leave" lets the
// navigation go on and the close proceeds once it has completed; "Cancel"
// keeps the page and refuses the close. A page that does not ask lets the
// navigation complete at once. Nothing of that navigation reaches the core
// (no title "about:blank"). Alerts, confirms and prompts are shown by our
// dialogs as well (page_dialogs.h).
//
// Sub-frames: WebView2 reports a sub-frame's navigation only with its
// address and outcome, and has no call that navigates a given frame. A
// failed sub-frame load is reported with a frame id of its own, and the
// error page is put into it by setting the src of the frame element in the
// main document whose address is the one that failed. A frame inside
// another frame, or one whose address a redirect changed, is not found that
// way and keeps the runtime's own error page.

#ifndef PLATFORM_ENGINES_WIN32_WEBVIEW_BROWSER_H_
#define PLATFORM_ENGINES_WIN32_WEBVIEW_BROWSER_H_

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/page_dialogs.h"
#include "platform/engines/win32/com.h"
#include "platform/engines/win32/webview2.h"

namespace win32_engine {

class WindowDialogs;

class WebViewBrowser : public std::enable_shared_from_this<WebViewBrowser> {
 public:
  // What the browser needs of the engine.
  class Host {
   public:
    // Runs |task| from the message loop.
    virtual void PostTask(std::function<void()> task) = 0;
    // The page of |opener| asks for a new window. The host takes the
    // deferral and answers through |args|.
    virtual void OnNewWindowRequested(
        cef_engine::BrowserId opener,
        ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
    virtual void OnDownloadStarting(
        cef_engine::BrowserId browser,
        ICoreWebView2DownloadStartingEventArgs* args) = 0;
    // The browser now shows its page, or a message instead (message()).
    virtual void OnContentChanged(cef_engine::BrowserId browser) = 0;
    // The page shows an element full screen, or no longer does (Esc, its
    // exitFullscreen(), a new document).
    virtual void OnFullScreenChanged(cef_engine::BrowserId browser,
                                     bool full_screen) = 0;
    // The runtime's browser process, once the first web view knows it.
    virtual void OnBrowserProcessStarted(UINT32 process_id) = 0;
    // The runtime's browser process has ended: every web view is gone.
    virtual void OnBrowserProcessExited() = 0;
    // The dialogs of the program's windows, through which the page's own
    // are shown (window_dialogs.h).
    virtual WindowDialogs& Dialogs() = 0;

   protected:
    virtual ~Host() = default;
  };

  // |host| and |observer| outlive the browser.
  WebViewBrowser(cef_engine::BrowserId id,
                 const std::string& url,
                 Host* host,
                 cef_engine::EngineObserver* observer);
  WebViewBrowser(const WebViewBrowser&) = delete;
  WebViewBrowser& operator=(const WebViewBrowser&) = delete;
  ~WebViewBrowser();

  // For a popup: the page's request that this browser's web view answers.
  // Instead of loading its address, the new web view is handed back as the
  // request's new window (so that window.opener works).
  void AdoptNewWindowRequest(
      ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args,
      ComPtr<ICoreWebView2Deferral> deferral);

  // Creates the web view in |parent|'s client area; it shows its page once
  // the runtime has made it.
  void Create(ICoreWebView2Environment* environment, HWND parent);
  // Shows |message| instead of a page.
  void ShowMessage(std::wstring message);
  // The text shown instead of the page; empty while the page shows.
  const std::wstring& message() const { return message_; }
  // The page stopped with its renderer; Reload loads it again.
  bool page_stopped() const { return page_stopped_; }
  // Whether a document (a page, or the error page for one) has shown in
  // the web view: a popup whose first navigation became a download has
  // shown none.
  bool shown_document() const { return shown_document_; }
  void Reload();

  // The web view's place in the parent's client area.
  void SetBounds(const RECT& bounds);
  // Hidden while the window is minimised.
  void SetVisible(bool visible);
  void NotifyParentMoved();
  void Focus();

  // The seam's browser calls.
  void Load(cef_engine::FrameId frame, const std::string& url);
  void RunBeforeUnload();
  // Removes every handler and closes the web view; answers a popup request
  // still waiting with no window. The browser reports nothing afterwards.
  void Close();

 private:
  enum class Unload {
    kNone,
    // The page is being navigated away from to close it.
    kPending,
  };

  // Wraps a member function as an event handler's function that does
  // nothing once this browser is gone.
  template <typename... Args>
  std::function<HRESULT(Args...)> Bind(void (WebViewBrowser::*method)(Args...));

  void OnControllerCreated(HRESULT result, ICoreWebView2Controller* controller);
  void Listen();
  void Navigate(const std::string& url);
  void UpdateVisibility();
  // Answers the pending popup request with |web_view| (null: no window).
  void AnswerNewWindowRequest(ICoreWebView2* web_view);
  // The close is decided: the core hears it from a task of its own.
  void FinishUnload(bool proceed);
  void SetLoading(bool loading);

  // Event handlers.
  void OnNavigationStarting(ICoreWebView2* sender,
                            ICoreWebView2NavigationStartingEventArgs* args);
  void OnNavigationCompleted(ICoreWebView2* sender,
                             ICoreWebView2NavigationCompletedEventArgs* args);
  void OnFrameNavigationStarting(
      ICoreWebView2* sender,
      ICoreWebView2NavigationStartingEventArgs* args);
  void OnFrameNavigationCompleted(
      ICoreWebView2* sender,
      ICoreWebView2NavigationCompletedEventArgs* args);
  void OnSourceChanged(ICoreWebView2* sender,
                       ICoreWebView2SourceChangedEventArgs* args);
  void OnDocumentTitleChanged(ICoreWebView2* sender, IUnknown* args);
  void OnNewWindowRequested(ICoreWebView2* sender,
                            ICoreWebView2NewWindowRequestedEventArgs* args);
  // The page shows its first document: the core hears it once.
  void MarkDocumentShown();
  void OnWindowCloseRequested(ICoreWebView2* sender, IUnknown* args);
  void OnScriptDialogOpening(ICoreWebView2* sender,
                             ICoreWebView2ScriptDialogOpeningEventArgs* args);
  void OnProcessFailed(ICoreWebView2* sender,
                       ICoreWebView2ProcessFailedEventArgs* args);
  void OnDownloadStarting(ICoreWebView2* sender,
                          ICoreWebView2DownloadStartingEventArgs* args);
  void OnContainsFullScreenElementChanged(ICoreWebView2* sender,
                                          IUnknown* args);
  // A process of the page ended (|kind|); the page stops if it was its
  // renderer or the browser process.
  void OnPageProcessGone(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // The page stopped answering: asks the user whether to wait for it or
  // to leave it.
  void AskAboutUnresponsivePage();

  const cef_engine::BrowserId id_;
  // The address the web view loads once it exists.
  std::string url_;
  Host* const host_;
  cef_engine::EngineObserver* const observer_;

  HWND parent_ = nullptr;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;
  // Undo every add_... made on the web view.
  std::vector<std::function<void()>> remove_handlers_;
  ComPtr<ICoreWebView2NewWindowRequestedEventArgs> new_window_request_;
  ComPtr<ICoreWebView2Deferral> new_window_deferral_;
  bool closed_ = false;

  RECT bounds_ = {};
  bool visible_ = true;
  bool wants_focus_ = false;
  std::wstring message_;
  // The page is gone with its process; the next load brings one back.
  bool page_gone_ = false;
  // ... with its renderer alone: the runtime can load it again.
  bool page_stopped_ = false;
  // The question about an unresponsive page is open or waits its turn;
  // and when it may be asked again after the user chose to wait.
  bool asking_unresponsive_ = false;
  ULONGLONG ask_unresponsive_after_ = 0;
  // The main frame's address.
  std::string source_;
  bool shown_document_ = false;

  // When the page may show its dialogs (the core's rules).
  cef_internal::PageDialogPolicy dialog_policy_;

  Unload unload_ = Unload::kNone;
  // Navigations made to close the page: their ends report nothing.
  std::set<UINT64> close_navigations_;
  bool loading_ = false;
  // Addresses of the navigations under way, main frame and sub-frames.
  std::map<UINT64, std::wstring> navigations_;
  std::map<UINT64, std::wstring> frame_navigations_;
  // Sub-frames whose load failed, by the id they were reported with.
  std::map<cef_engine::FrameId, std::wstring> failed_frames_;
  cef_engine::FrameId next_frame_id_ = 1;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_WEBVIEW_BROWSER_H_
