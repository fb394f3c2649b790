// The framework core: the registry of browsers and windows, the close
// sequence, and the dispatch of every engine report to the program's
// client, handlers and delegates. One per process; engines never see the
// framework objects, only identifiers.

#ifndef PLATFORM_CORE_CORE_H_
#define PLATFORM_CORE_CORE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_views.h"
#include "platform/core/download_ledger.h"
#include "platform/core/engine.h"
#include "platform/core/exit_codes.h"

namespace cef_internal {

class BrowserImpl;
class BrowserViewImpl;
class WindowImpl;

class Core : public cef_engine::EngineObserver {
 public:
  // The process's core.
  static Core& Get();

  // The linked engine, created at the first call.
  cef_engine::Engine& engine();
  bool initialized() const { return initialized_; }

  // Process model (see cef_app.h).
  // Runs |entry| again on a stack of the framework's preferred size and
  // answers its exit code, kStartFailedExitCode for a run that returned 0
  // although the framework did not start; -1 when the caller goes on itself
  // (inside that run, in a helper process, or when no such stack can be had).
  int RunOnPreferredStack(wWinMainPtr entry,
                          HINSTANCE instance,
                          LPWSTR command_line,
                          int show_command);
  bool in_nested_run() const { return in_nested_run_; }
  int ExecuteProcess();
  bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app);
  void RunMessageLoop();
  void QuitMessageLoop();
  void Shutdown();

  // Browser creation.
  bool CreateNativeBrowser(const CefWindowInfo& window_info,
                           CefRefPtr<CefClient> client,
                           const std::string& url);
  CefRefPtr<CefBrowserView> CreateBrowserView(
      CefRefPtr<CefClient> client,
      const std::string& url,
      CefRefPtr<CefBrowserViewDelegate> delegate);
  CefRefPtr<CefWindow> CreateTopLevelWindow(
      CefRefPtr<CefWindowDelegate> delegate);

  // Called by the framework objects.
  void AddViewToWindow(WindowImpl* window, CefRefPtr<CefView> view);
  void ShowWindow(WindowImpl* window);
  void HideWindow(WindowImpl* window);
  void SetWindowTitle(WindowImpl* window, const CefString& title);
  void FocusBrowser(BrowserImpl* browser);
  void LoadUrl(BrowserImpl* browser,
               cef_engine::FrameId frame,
               const std::string& url);
  bool TryCloseBrowser(BrowserImpl* browser);
  void CloseBrowser(BrowserImpl* browser, bool force_close);
  // A close request for |window|, from the window system or CefWindow.
  void RequestWindowClose(cef_engine::WindowId window);
  // Native windows: the handle that names |window| to the program.
  static HWND HandleForWindow(cef_engine::WindowId window);
  static cef_engine::WindowId WindowForHandle(HWND hwnd);
  bool SetNativeWindowText(HWND hwnd, const std::u16string& text);

  void ContinueDownload(cef_engine::DownloadId download,
                        const std::string& path,
                        bool show_dialog);
  void CancelDownload(cef_engine::DownloadId download);
  void PauseDownload(cef_engine::DownloadId download);
  void ResumeDownload(cef_engine::DownloadId download);

  // Live framework objects, for tests that prove nothing is left behind.
  int live_browsers() const { return static_cast<int>(browsers_.size()); }
  int live_windows() const { return static_cast<int>(windows_.size()); }

  // cef_engine::EngineObserver:
  void OnWindowCloseRequested(cef_engine::WindowId window) override;
  void OnBrowserCloseRequested(cef_engine::BrowserId browser) override;
  void OnBeforeUnloadDone(cef_engine::BrowserId browser, bool proceed) override;
  void OnTitleChanged(cef_engine::BrowserId browser,
                      const std::u16string& title) override;
  void OnAddressChanged(cef_engine::BrowserId browser,
                        const std::string& url) override;
  void OnLoadingStateChanged(cef_engine::BrowserId browser,
                             bool loading) override;
  void OnLoadStarted(cef_engine::BrowserId browser,
                     cef_engine::FrameId frame) override;
  void OnLoadFinished(cef_engine::BrowserId browser,
                      cef_engine::FrameId frame,
                      int http_status) override;
  void OnLoadFailed(cef_engine::BrowserId browser,
                    cef_engine::FrameId frame,
                    int error_code,
                    const std::u16string& error_text,
                    const std::string& failed_url) override;
  void OnAddressRefused(cef_engine::BrowserId browser,
                        cef_engine::FrameId frame,
                        const std::string& url) override;
  cef_engine::BrowserId OnPopupRequested(
      cef_engine::BrowserId opener,
      const std::string& url,
      const std::u16string& frame_name,
      bool user_gesture,
      const cef_engine::PopupFeatures& features) override;
  void OnDownloadRequested(cef_engine::BrowserId browser,
                           cef_engine::DownloadId download,
                           const cef_engine::DownloadInfo& info) override;
  void OnDownloadUpdated(cef_engine::BrowserId browser,
                         cef_engine::DownloadId download,
                         const cef_engine::DownloadInfo& info) override;
  void OnQuestionAnswered(cef_engine::QuestionId question,
                          bool accepted) override;
  void OnDocumentShown(cef_engine::BrowserId browser) override;
  bool OnFullScreenRequested(cef_engine::BrowserId browser) override;
  cef_engine::BrowserId OnLoadHandedOff(cef_engine::BrowserId browser) override;
  void OnBrowserClosed(cef_engine::BrowserId browser) override;
  void OnEngineLost(const std::string& why) override;

 private:
  // What the core keeps of a page for the rules it decides for every
  // engine.
  struct PageState {
    // The browser whose page opened this one (0: none).
    cef_engine::BrowserId opener = 0;
    // The page has shown a document.
    bool shown_document = false;
    // The last title the engine reported, the title reported for it, and
    // the address a data: document without a title of its own stands for.
    std::u16string engine_title;
    std::u16string title;
    std::string stands_for;
  };

  // The question asked before a window closes, while it waits for its
  // answer.
  struct CloseQuestion {
    cef_engine::QuestionId id = 0;
    // The page closes itself (window.close()), not the user.
    bool page_asked = false;
  };

  struct WindowEntry {
    cef_engine::WindowKind kind = cef_engine::WindowKind::kNative;
    // Views windows.
    CefRefPtr<WindowImpl> views_window;
    // Native windows: the browser they show (0 before it is attached).
    cef_engine::BrowserId browser = 0;
  };

  Core();
  ~Core() override;

  static CefRefPtr<CefLifeSpanHandler> LifeSpanHandlerOf(BrowserImpl* browser);
  BrowserImpl* FindBrowser(cef_engine::BrowserId id);
  // The open browser |id| with its client, held for the length of a report
  // (the client may close it meanwhile); null when there is none.
  CefRefPtr<BrowserImpl> ServedBrowser(cef_engine::BrowserId id);
  CefRefPtr<BrowserImpl> NewBrowser(CefRefPtr<CefClient> client,
                                    const std::string& url,
                                    cef_engine::BrowserId opener);
  // Makes a native window from |window_info|, on the screen of the window
  // |opener| (0: none); with |content_size| its bounds' size is the
  // content's, not the whole window's.
  cef_engine::WindowId NewNativeWindow(const CefWindowInfo& window_info,
                                       cef_engine::WindowId opener,
                                       bool content_size);
  // Makes a Views window driven by |delegate| (null: none), which hears
  // OnWindowCreated before this returns.
  CefRefPtr<WindowImpl> NewViewsWindow(CefRefPtr<CefWindowDelegate> delegate);
  // Makes a native window from |window_info| (see NewNativeWindow) with a
  // new browser showing |url| in it, tells the client, and answers the
  // browser's identifier.
  cef_engine::BrowserId OpenInNativeWindow(const CefWindowInfo& window_info,
                                           CefRefPtr<CefClient> client,
                                           const std::string& url,
                                           cef_engine::BrowserId opener,
                                           bool content_size);
  void DispatchAfterCreated(CefRefPtr<BrowserImpl> browser);
  // Runs the page's beforeunload for a browser that nobody has asked to
  // close yet; the page answers through OnBeforeUnloadDone.
  void StartUnload(BrowserImpl* browser);
  // The page agreed to close: ask the client, then close the window.
  void ProceedWithClose(BrowserImpl* browser);
  void DestroyBrowser(BrowserImpl* browser);
  void DestroyWindow(cef_engine::WindowId window);
  // Closes |browser|'s window, or the browser alone when it has none.
  void DestroyWindowOrBrowser(BrowserImpl* browser);
  void RunPosted();

  // Closing with downloads. Asks, before |window| closes, whether to cut
  // short the downloads still arriving, when its close would end the
  // program (no other window shown); true while the question is open.
  bool AskAboutDownloads(cef_engine::WindowId window, bool page_asked);
  // The user's close request for |window| goes on: the downloads of its
  // pages that have no place yet go with it.
  void CloseAsRequested(cef_engine::WindowId window);
  void CancelUnplacedDownloads(cef_engine::BrowserId browser);

  // Under the Chrome runtime a native window follows its page's title.
  // Reports the title for |page|'s engine title, and follows it.
  void ReportTitle(BrowserImpl* browser, PageState& page);
  void FollowTitle(BrowserImpl* browser);

  std::unique_ptr<cef_engine::Engine> engine_;
  bool initialized_ = false;
  bool in_nested_run_ = false;
  // Why the nested run's CefInitialize failed (0: it did not): the code
  // the process ends with, where the entry's own 0 would report the
  // failure as success.
  int start_failure_code_ = 0;
  // The engine's browser ended unexpectedly during the run.
  bool engine_lost_ = false;
  CefRefPtr<CefApp> app_;
  cef_engine::BrowserId next_browser_id_ = 1;
  cef_engine::WindowId next_window_id_ = 1;
  // While a Views popup is being placed: its opener's window, on whose
  // screen the windows made meanwhile open.
  cef_engine::WindowId placing_popup_of_ = 0;
  std::map<cef_engine::BrowserId, CefRefPtr<BrowserImpl>> browsers_;
  std::map<cef_engine::WindowId, WindowEntry> windows_;
  std::map<cef_engine::BrowserId, PageState> pages_;
  std::map<cef_engine::WindowId, CloseQuestion> close_questions_;
  cef_engine::QuestionId next_question_id_ = 1;
  DownloadLedger downloads_;
  bool chrome_runtime_ = false;
};

}  // namespace cef_internal

#endif  // PLATFORM_CORE_CORE_H_
