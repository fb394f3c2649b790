// The engine of the varnholt executable on Linux: the system's own
// Chromium, a child process driven over its DevTools protocol on a pipe.
// Chromium draws every window and gives pages everything a browser gives
// them (dialogs, print preview, permission prompts, sign-in, the file
// chooser, full screen, the PDF viewer, find, zoom); the engine maps its
// targets to the core's browsers and windows and reports what they do.
//
// How the seam's steps are carried out:
// - A window and its page are one thing to Chromium: one page target in an
//   application window (no tabs, no address bar). The browser starts with
//   the first window, as `chromium --app` does; it opens on a blank page
//   titled "varnholt", so that the engine is attached before the start
//   address loads and hears how that load ends. Popups are Chromium's own
//   application popups, reported as the page asks for them.
// - Captions follow page titles by Chromium's own doing; SetWindowTitle
//   changes nothing, and no window is drawn over from outside.
// - Load errors: Chromium shows its own error page in the failing frame
//   until the generated one, loaded by the core into that same frame,
//   replaces it (one round trip over the pipe).
// - Closing: Chromium closes a window itself when its page agrees (its own
//   leave question); the engine reports it afterwards (OnBrowserClosed).
// - Downloads: Chromium starts them and asks where each goes in its own
//   save dialog (HoldsDownloads() is false); the engine reports them and
//   their progress.
// - A page target the application did not ask for (a new tab or browser
//   window from a key or menu entry) is closed at once; an address it was
//   opened for goes to an application window instead.

#ifndef PLATFORM_ENGINES_CHROMIUM_CHROMIUM_ENGINE_H_
#define PLATFORM_ENGINES_CHROMIUM_CHROMIUM_ENGINE_H_

#include <sys/types.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/engines/chromium/devtools_pipe.h"

namespace posix_engine {
class RunFolder;
}

namespace chromium_engine {

class ChromiumEngine : public cef_engine::Engine {
 public:
  ChromiumEngine();
  ~ChromiumEngine() override;

  // cef_engine::Engine:
  int RunSubprocess(const std::vector<std::string>& argv,
                    const std::string& role) override;
  cef_engine::StartResult Initialize(
      const cef_engine::InitParams& params,
      cef_engine::EngineObserver* observer) override;
  void RunMessageLoop() override;
  void QuitMessageLoop() override;
  void PostTask(std::function<void()> task) override;
  void Shutdown() override;
  std::vector<cef_engine::ScreenRect> WorkAreas() override;
  cef_engine::ScreenRect WindowBounds(cef_engine::WindowId window) override;
  cef_engine::FrameInsets WindowFrameOf(
      const cef_engine::WindowParams& params) override;
  void CreateWindow(cef_engine::WindowId window,
                    const cef_engine::WindowParams& params) override;
  void ShowWindow(cef_engine::WindowId window) override;
  void HideWindow(cef_engine::WindowId window) override;
  bool IsWindowShown(cef_engine::WindowId window) override;
  void AskQuestion(cef_engine::WindowId window,
                   cef_engine::QuestionId id,
                   const cef_engine::Question& question) override;
  void SetWindowTitle(cef_engine::WindowId window,
                      const std::u16string& title) override;
  void DestroyWindow(cef_engine::WindowId window) override;
  void CreateBrowser(cef_engine::BrowserId browser,
                     const std::string& url,
                     cef_engine::BrowserId opener) override;
  void AttachBrowser(cef_engine::BrowserId browser,
                     cef_engine::WindowId window) override;
  void FocusBrowser(cef_engine::BrowserId browser) override;
  void LoadUrl(cef_engine::BrowserId browser,
               cef_engine::FrameId frame,
               const std::string& url) override;
  void RunBeforeUnload(cef_engine::BrowserId browser) override;
  void DestroyBrowser(cef_engine::BrowserId browser) override;
  void ContinueDownload(cef_engine::DownloadId download,
                        const std::string& path,
                        bool show_dialog) override;
  void CancelDownload(cef_engine::DownloadId download) override;
  void PauseDownload(cef_engine::DownloadId download) override;
  void ResumeDownload(cef_engine::DownloadId download) override;
  bool HoldsDownloads() const override { return false; }

 private:
  struct Window {
    cef_engine::WindowParams params;
    cef_engine::BrowserId browser = 0;
  };
  // A frame of a page: the core's number for it, and the session whose
  // page holds it (where commands about it go).
  struct Frame {
    cef_engine::FrameId id = 0;
    std::string session;
  };
  struct Browser {
    cef_engine::BrowserId id = 0;
    cef_engine::WindowId window = 0;
    // Chromium's page target and our session on it (empty until
    // attached).
    std::string target;
    std::string session;
    // The address the core asked for, loaded once the engine is attached.
    std::string url;
    std::u16string title;
    std::string address;
    // The caption the core gave a data: document, which becomes its title.
    std::u16string caption;
    std::map<std::string, Frame> frames;
    // The address the core last asked for in a sub-frame, by Chromium's
    // frame id, until the frame shows it: Chromium's own error page for
    // the load that failed there may still commit after it.
    struct FramePage {
      std::string url;
      // Asked for once more already.
      bool again = false;
    };
    std::map<std::string, FramePage> frame_pages;
    cef_engine::FrameId next_frame = 1;
    // The HTTP status of the main frame's document, for its load end.
    int http_status = 0;
    bool loading = false;
    // On the blank first page, until the engine hears the page's events
    // (Page.enable is answered) and asks for the application's address;
    // then, until that has committed, the history still holds the blank
    // page.
    bool bootstrapping = false;
    bool reset_history = false;
    // The core asked the page whether it may close; Chromium's leave
    // question is open.
    bool unload_pending = false;
    bool leave_question = false;
    // The page target is gone (closed, or never came).
    bool gone = false;
    // The core has destroyed it.
    bool destroyed = false;
  };
  // A navigation request of a frame, from its start to its answer.
  struct Request {
    cef_engine::BrowserId browser = 0;
    std::string session;
    std::string frame;
    std::string url;
  };
  struct Download {
    std::string guid;
    cef_engine::BrowserId browser = 0;
    cef_engine::DownloadInfo info;
  };

  // Starts the browser with its first window showing |browser|.
  bool Launch(Browser& browser, const Window& window);
  // Opens an application window for |url| in the running browser, bound to
  // |browser| when it comes (0: one the application did not ask for).
  void OpenAppWindow(cef_engine::BrowserId browser, const std::string& url);

  void OnEvent(const std::string& method,
               const Json& params,
               const std::string& session);
  void OnPipeClosed(const std::string& why);
  // After SIGTERM, SIGINT or SIGHUP: closes the browser, removes the
  // profile and ends the process by that signal.
  void EndOnSignal();
  void OnTargetCreated(const Json& info);
  void OnTargetInfoChanged(const Json& info);
  void OnTargetGone(const std::string& target);
  void OnAttached(const std::string& session, const Json& info);
  // Sets up a new session: the domains whose events the engine reads,
  // the sub-frames' own sessions, then lets the page run.
  void PrepareSession(const std::string& session, bool waiting);
  // Loads the address the core asked for before |id|'s page was heard.
  void LoadFirstAddress(cef_engine::BrowserId id, const std::string& session);
  // Gives a data: document the caption the core asked for as its title.
  void CaptionDataDocument(const Browser& browser);
  void OnFrameNavigated(Browser& browser,
                        const std::string& session,
                        const Json& frame);
  void OnLoadingFailed(const std::string& session, const Json& params);
  void OnDownloadWillBegin(const Json& params);
  void OnDownloadProgress(const Json& params);
  // Sizes a popup's window as its Views window asked.
  void FitWindow(Browser& browser, const Window& window);

  Browser* FindBrowser(cef_engine::BrowserId id);
  // The most recently created browser that is still open (with
  // |attached|, one the engine has a session on); null when none is.
  Browser* LatestOpenBrowser(bool attached);
  // The engine's session on |target|; empty when it has none.
  std::string SessionOfTarget(const std::string& target) const;
  Browser* BrowserOfTarget(const std::string& target);
  Browser* BrowserOfSession(const std::string& session);
  Browser* BrowserOfFrame(const std::string& frame,
                          cef_engine::FrameId* id = nullptr);
  // The core's number for |frame| of |browser|, made at the first sight.
  cef_engine::FrameId FrameNumber(Browser& browser,
                                  const std::string& frame,
                                  const std::string& session);
  // One line on stderr for a message that goes out or comes in, with the
  // time since the first (VARNHOLT_TRACE_PROTOCOL=1).
  void Trace(const char* direction,
             const std::string& method,
             const Json& params,
             const std::string& session);
  void Post(std::function<void()> task) { tasks_.push_back(std::move(task)); }
  void Send(const std::string& method,
            const Json& params,
            const std::string& session = std::string(),
            DevToolsPipe::ReplyHandler reply = DevToolsPipe::ReplyHandler());

  cef_engine::EngineObserver* observer_ = nullptr;
  std::string launcher_;
  std::vector<std::string> passed_switches_;
  std::unique_ptr<posix_engine::RunFolder> profile_;
  std::unique_ptr<DevToolsPipe> pipe_;
  pid_t browser_pid_ = -1;
  bool launched_ = false;
  bool shutting_down_ = false;
  bool quit_ = false;
  // VARNHOLT_TRACE_PROTOCOL=1: every message is written to stderr.
  bool trace_ = false;
  // The first page target is the first window's.
  bool first_target_seen_ = false;
  std::deque<std::function<void()>> tasks_;
  std::map<cef_engine::WindowId, Window> windows_;
  std::map<cef_engine::BrowserId, Browser> browsers_;
  // Browsers waiting for the application window opened for them, oldest
  // first.
  std::deque<cef_engine::BrowserId> awaited_windows_;
  // While a popup is offered to the core: its target, which CreateBrowser
  // binds.
  std::string offered_popup_;
  // Each session's target, and for the sessions of frames of other sites
  // the browser they belong to.
  std::map<std::string, std::string> session_targets_;
  std::map<std::string, cef_engine::BrowserId> session_browsers_;
  // Sessions of pages attached before their creation was reported, whose
  // pages wait for the engine to let them run.
  std::set<std::string> waiting_sessions_;
  std::map<std::string, Request> requests_;
  std::map<std::string, cef_engine::DownloadId> download_ids_;
  std::map<cef_engine::DownloadId, Download> downloads_;
  cef_engine::DownloadId next_download_ = 1;
  // Commands this Chromium answered it does not know, said once each.
  std::set<std::string> missing_methods_;
};

}  // namespace chromium_engine

#endif  // PLATFORM_ENGINES_CHROMIUM_CHROMIUM_ENGINE_H_
