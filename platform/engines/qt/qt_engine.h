// The engine of the varnholt executable: Chromium through Qt WebEngine
// Widgets. Windows are top-level QWidgets, browsers are QWebEngineViews with
// their pages, and the message loop is QApplication's.
//
// What Qt WebEngine 6.4 does not expose, and what the engine does instead:
// - Frames: only the main frame is known. Loads and load errors are
//   reported for the main frame alone; a sub-frame that fails shows
//   Chromium's own error page inside it, and LoadUrl into a sub-frame is
//   ignored (with a note on stderr).
// - Popups: the target address comes from newWindowRequested; the name of
//   the target frame is not known and is reported empty.
// - Page dialogs (alert, confirm, prompt, "Leave site?"): Qt wants the
//   answer from inside Chromium's own task, so every page of the process
//   pauses while one is open: no network request, no title change, until it
//   is answered (measured: 0 requests in 5 s from a page polling every
//   0.3 s in another window). The engine's dialogs keep the user in control
//   instead: a close request always gets past them (qt_page_dialogs.h).
// - Every dialog shown for a window (page dialogs, the file chooser, the
//   save dialog and its questions, the print dialog, the sign-in dialog)
//   goes through its page's WindowDialogs (qt_window_dialogs.h): none is
//   modal to Qt, and a close request on the window dismisses them all as
//   cancelled. The questions Qt's own dialogs ask modally are dismissed
//   too (qt_blocked_close.h).
// - A page whose renderer process ended unexpectedly is left a blank
//   surface by Chromium; the engine shows a message and a Reload button in
//   its place (qt_stopped_page.h) until the page loads again.
// - Downloads: Qt cancels a download that is not accepted before its
//   request signal returns, and a dialog run inside that signal would stop
//   every page until it closed. The engine accepts each download at once
//   into a private folder of the process and reports it; the framework
//   answers when it likes, the save dialog opens without a nested loop
//   (one at a time; the others wait their turn), and the finished file is
//   then moved to its place (Downloads). Progress is reported once
//   the framework has answered; the download is complete for the program
//   only when the file is at its place. Closing a window cancels its save
//   dialogs and the downloads that wait for them; a download the user has
//   placed goes on until the program ends. The request method is not
//   known ("GET").
// - Printing: window.print() returns to the page at once whatever the
//   engine does, so the print dialog opens without a loop of its own
//   (qt_print.h); Ctrl+P that the page leaves alone prints too.
// - Permission requests (notifications, location, camera, microphone) are
//   asked in a bar of the page's window and answered for the run
//   (qt_permissions.h); notifications go to the desktop's notification
//   service (qt_notifications.h).
// - A page's element full screen takes its window's screen until Esc
//   (TopLevelWindow); links for other programs go to the system's program
//   for them as browsers hand them on (qt_external_links.h).
// - The core's questions (whether to close the last window while downloads
//   are still arriving) are message boxes among the window's dialogs.

#ifndef PLATFORM_ENGINES_QT_QT_ENGINE_H_
#define PLATFORM_ENGINES_QT_QT_ENGINE_H_

#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/engines/qt/qt_downloads.h"

class QApplication;
class QMessageBox;
class QObject;
class QUrl;
class QWebEngineFullScreenRequest;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace qt_engine {

class DesktopNotifications;
class EnginePage;
class ExternalLinks;
class PermissionRequests;
class PrintManager;
class TopLevelWindow;

class QtEngine : public cef_engine::Engine {
 public:
  QtEngine();
  QtEngine(const QtEngine&) = delete;
  QtEngine& operator=(const QtEngine&) = delete;
  ~QtEngine() override;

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
  void SetWindowTitle(cef_engine::WindowId window,
                      const std::u16string& title) override;
  bool IsWindowShown(cef_engine::WindowId window) override;
  void AskQuestion(cef_engine::WindowId window,
                   cef_engine::QuestionId id,
                   const cef_engine::Question& question) override;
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

 private:
  struct Window {
    // Owned; deleted when the window is destroyed.
    TopLevelWindow* widget = nullptr;
    cef_engine::BrowserId browser = 0;
    cef_engine::WindowKind kind = cef_engine::WindowKind::kNative;
  };

  struct Browser {
    // Owned (the page is the view's child); deleted with the browser.
    QWebEngineView* view = nullptr;
    EnginePage* page = nullptr;
    // Context of the engine's signal connections: deleting it cuts them.
    std::unique_ptr<QObject> receiver;
    cef_engine::WindowId window = 0;
    // Whether the core has heard that the page shows a document.
    bool document_reported = false;
    // The renderer process ended unexpectedly and the page was not loaded
    // again since.
    bool stopped = false;
    // The page was loaded again from the stopped-page panel: it takes the
    // keys once its new renderer has drawn it.
    bool refocus_when_loaded = false;
  };

  // A popup request of a page, while OnPopupRequested runs.
  struct PendingPopup {
    cef_engine::BrowserId opener = 0;
    QWebEngineNewWindowRequest* request = nullptr;
    bool taken = false;
    // The browser that took it.
    cef_engine::BrowserId browser = 0;
  };

  // The steps of Initialize once the engine may run: the QApplication on
  // the process's arguments (|program| when there are none), the profile
  // every page shares (in memory without |cache_path|), and the engine's
  // services over it.
  void StartApplication(const std::vector<std::string>& argv,
                        const std::string& program);
  void MakeProfile(const std::string& cache_path);
  void MakeServices();

  Browser* FindBrowser(cef_engine::BrowserId browser);
  Window* FindWindow(cef_engine::WindowId window);
  cef_engine::BrowserId BrowserForPage(const QObject* page) const;

  // The user asks to close |window| (its close button, the window
  // manager).
  void OnWindowCloseRequested(cef_engine::WindowId window);

  // Places |window| again if the frame its window manager put around it
  // took it past its work area.
  void KeepWholeOnScreen(cef_engine::WindowId window);

  // Loads |url| into the main frame of |browser|, or reports the load as
  // failed (ERR_INVALID_URL) when Chromium could not load it.
  void Load(cef_engine::BrowserId browser, const std::string& url);

  // Connects the page's signals to the observer.
  void ConnectPage(cef_engine::BrowserId id, Browser* browser);
  void OnLoadingChanged(cef_engine::BrowserId browser,
                        const QWebEngineLoadingInfo& info);
  void OnNewWindowRequested(cef_engine::BrowserId opener,
                            QWebEngineNewWindowRequest& request);
  void OnPageCloseRequested(cef_engine::BrowserId browser);
  // The page asks to show an element full screen, or to leave it
  // (requestFullscreen and exitFullscreen, Esc, a new document): its
  // window fills the screen or is as it was.
  void OnFullScreenRequested(cef_engine::BrowserId browser,
                             QWebEngineFullScreenRequest& request);
  // Reports once that the page of |browser| shows a document, as soon as
  // its history has one.
  void NoteDocumentShown(cef_engine::BrowserId browser);
  // The load of |browser| went elsewhere (a download, a link for another
  // program): tells the core, and answers the browser that stands for it
  // from now on (the opener of a popup that had nothing to show).
  cef_engine::BrowserId StandInAfterHandOff(cef_engine::BrowserId browser);
  // The page of |browser|, or a frame in it, opens |link| for another
  // program.
  void OnExternalLink(cef_engine::BrowserId browser,
                      const QUrl& link,
                      bool from_frame);
  // The page's renderer process ended; |normal| when it simply exited.
  void OnRenderProcessEnded(cef_engine::BrowserId browser, bool normal);
  // Shows in the browser's window the stopped page or its content,
  // whichever the browser's state asks for.
  void ShowPageState(cef_engine::BrowserId browser);

  // Raises a window that shows a page of |origin| (a notification of the
  // page was clicked).
  void RaiseWindowOf(const QUrl& origin);

  // Deletes the Qt objects of browser |id| without further reports.
  void DisposeBrowser(cef_engine::BrowserId id, Browser& browser);

  cef_engine::EngineObserver* observer_ = nullptr;
  // QApplication keeps references to these for its whole life.
  int qt_argc_ = 0;
  std::vector<std::string> qt_arguments_;
  std::vector<char*> qt_argv_;
  std::unique_ptr<QApplication> application_;
  QWebEngineProfile* profile_ = nullptr;

  bool loop_running_ = false;
  bool quit_requested_ = false;
  // Tasks posted before the application existed.
  std::deque<std::function<void()>> early_tasks_;

  std::map<cef_engine::WindowId, Window> windows_;
  std::map<cef_engine::BrowserId, Browser> browsers_;
  // Made by Initialize, ended by Shutdown.
  std::unique_ptr<Downloads> downloads_;
  std::unique_ptr<PrintManager> print_;
  // Made by Initialize, ended by Shutdown before the profile.
  std::unique_ptr<DesktopNotifications> notifications_;
  std::unique_ptr<PermissionRequests> permissions_;
  std::unique_ptr<ExternalLinks> external_links_;
  PendingPopup pending_popup_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_ENGINE_H_
