// The one seam between the framework core and the engine that draws windows
// and runs pages. The core owns every framework object and all dispatch to
// the program's handlers and delegates; an engine only carries out what the
// core asks (the Engine calls) and reports what happened (the EngineObserver
// calls). Each engine implements it in its own folder, and exactly one is
// linked into a binary: it defines cef_engine::CreateEngine().
//
// Every call names the window, browser or download it acts on by the
// core's identifier. All calls in both directions happen on the UI thread,
// the thread that runs the message loop.

#ifndef PLATFORM_CORE_ENGINE_H_
#define PLATFORM_CORE_ENGINE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
// <windows.h> maps CreateWindow to CreateWindowW; the seam's own
// CreateWindow must keep its name in every file that sees both.
#include <windows.h>
#undef CreateWindow
#endif

namespace cef_engine {

using WindowId = int;
using BrowserId = int;
using FrameId = int64_t;
using DownloadId = uint32_t;

// The main frame of every browser.
inline constexpr FrameId kMainFrameId = 0;

struct InitParams {
  // The process's arguments, program first (UTF-8).
  std::vector<std::string> argv;
  // The framework setting no_sandbox.
  bool no_sandbox = false;
  // Whether the command line has --no-sandbox, as the framework's command
  // line reads it (cef_command_line.h): the engine reads no switch itself.
  bool no_sandbox_switch = false;
  bool chrome_runtime = false;
  std::string cache_path;
  std::string root_cache_path;
  int remote_debugging_port = 0;
};

enum class WindowKind {
  // A window of the window system, described by style and bounds.
  kNative,
  // A framework-drawn top-level window of the Views toolkit.
  kViews,
};

// A rectangle of the screen in the engine's window coordinates: Qt's
// device-independent pixels, the pixels a Windows process is shown (the
// display's own, as the process is DPI aware: EnableHighDpiSupport).
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const ScreenRect&) const = default;
};

// How far the window system's frame (title bar, borders) reaches out from
// a top-level window's content on each side.
struct FrameInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const FrameInsets&) const = default;
};

// What a page asked of its popup's window (window.open's features): the
// window's top-left, frame included, and the size of its content, each
// only where the page gave it.
struct PopupFeatures {
  std::optional<int> x;
  std::optional<int> y;
  std::optional<int> width;
  std::optional<int> height;

  bool operator==(const PopupFeatures&) const = default;
};

struct WindowParams {
  WindowKind kind = WindowKind::kNative;
  std::u16string title;
  // Native windows: Win32 style bits.
  uint32_t style = 0;
  uint32_t ex_style = 0;
  bool has_parent = false;
  // Where the window goes, as the core placed it on the work area and
  // with the frame the engine reported: the top-left of the window, frame
  // included, and the size of its content.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The window system picks the position (x and y unused) and the size
  // (width and height hold the size for window systems without a default
  // of their own).
  bool use_default_position = false;
  bool use_default_size = false;
};

// A question the core asks the user over one of its windows: two answers,
// |reject| the default one, which Escape, a dismissed dialog and a closed
// window give.
struct Question {
  std::u16string title;
  std::u16string text;
  std::u16string accept;
  std::u16string reject;

  bool operator==(const Question&) const = default;
};

using QuestionId = int;

struct DownloadInfo {
  std::string url;
  std::string method = "GET";
  std::u16string suggested_name;
  std::string mime_type;
  std::string full_path;
  int64_t received_bytes = 0;
  int64_t total_bytes = -1;
  enum class State {
    kInProgress,
    kComplete,
    kCanceled
  } state = State::kInProgress;
};

// How an engine's start went. Either failure has been told on stderr.
enum class StartResult {
  kStarted,
  // The engine cannot run here (no display, no browser to drive).
  kUnavailable,
  // The engine will not run here: its sandbox cannot protect the pages and
  // nobody opted out.
  kRefused,
};

// What the engine reports to the core.
class EngineObserver {
 public:
  // The window system (or the user) asks to close |window|. The engine has
  // kept it open; the core decides and, if it closes, calls DestroyWindow.
  virtual void OnWindowCloseRequested(WindowId window) = 0;
  // The page of |browser| asked to close itself (window.close()).
  virtual void OnBrowserCloseRequested(BrowserId browser) = 0;
  // Answer to RunBeforeUnload: whether the page lets itself be closed.
  virtual void OnBeforeUnloadDone(BrowserId browser, bool proceed) = 0;
  // The page's title changed.
  virtual void OnTitleChanged(BrowserId browser,
                              const std::u16string& title) = 0;
  // The main frame's address changed.
  virtual void OnAddressChanged(BrowserId browser, const std::string& url) = 0;
  // The browser started or stopped loading.
  virtual void OnLoadingStateChanged(BrowserId browser, bool loading) = 0;
  // A load in |frame| of |browser| started or finished (|http_status| 0
  // when it did not come over HTTP).
  virtual void OnLoadStarted(BrowserId browser, FrameId frame) = 0;
  virtual void OnLoadFinished(BrowserId browser,
                              FrameId frame,
                              int http_status) = 0;
  // A load in |frame| of |browser| failed with a Chromium network error
  // code (ERR_ABORTED, -3, for a load that was stopped).
  virtual void OnLoadFailed(BrowserId browser,
                            FrameId frame,
                            int error_code,
                            const std::u16string& error_text,
                            const std::string& failed_url) = 0;
  // The engine could not start loading |url| into |frame| of |browser| at
  // all (an address it cannot read, or one its browser refuses outright):
  // the core reports the load as failed, from a task of its own.
  virtual void OnAddressRefused(BrowserId browser,
                                FrameId frame,
                                const std::string& url) = 0;
  // The page of |opener| asks for a popup showing |url|, with |features|
  // for its window. Answers the new browser's identifier, for which the
  // core has already called CreateBrowser with |opener| set, or 0 when the
  // popup is refused.
  virtual BrowserId OnPopupRequested(BrowserId opener,
                                     const std::string& url,
                                     const std::u16string& frame_name,
                                     bool user_gesture,
                                     const PopupFeatures& features) = 0;
  // The page of |browser| asks to download something. The engine holds the
  // download until ContinueDownload or CancelDownload. |info| carries the
  // page's suggested name as it came; the core offers it to the program
  // only as a plain file name.
  virtual void OnDownloadRequested(BrowserId browser,
                                   DownloadId download,
                                   const DownloadInfo& info) = 0;
  // A download that was let go on made progress, finished (its file is at
  // its place) or was cancelled.
  virtual void OnDownloadUpdated(BrowserId browser,
                                 DownloadId download,
                                 const DownloadInfo& info) = 0;
  // The engine's browser closed the page of |browser| on its own (the user
  // closed its window and the page agreed, or the page closed itself): the
  // core runs the close sequence after the fact. Engines whose windows ask
  // the core first (OnWindowCloseRequested) never report it.
  virtual void OnBrowserClosed(BrowserId browser) = 0;
  // The answer to AskQuestion, from a task of its own: |accepted| only when
  // the user chose the question's |accept| answer.
  virtual void OnQuestionAnswered(QuestionId question, bool accepted) = 0;
  // The page of |browser| shows its first document (one that loaded, or an
  // error page): from now on it is more than an empty window. Engines
  // report it once, as soon as they know.
  virtual void OnDocumentShown(BrowserId browser) = 0;
  // The first load of |browser| went elsewhere instead of into its page (a
  // download, a link for another program). Answers the browser that stands
  // for it from now on: |browser| itself, or, for a popup that has shown
  // nothing, its opener, while the core closes the empty popup.
  virtual BrowserId OnLoadHandedOff(BrowserId browser) = 0;
  // The page of |browser| asks to show an element full screen: answers
  // whether its window may take the screen (only a page the user sees in
  // its window, and not while it closes). Leaving full screen needs no
  // answer.
  virtual bool OnFullScreenRequested(BrowserId browser) = 0;
  // The engine's browser ended unexpectedly (killed, crashed): every page
  // is gone. |why| is said on stderr; the core closes what is left and the
  // program ends with a failure code.
  virtual void OnEngineLost(const std::string& why) = 0;

 protected:
  virtual ~EngineObserver() = default;
};

// What the core asks of the engine.
class Engine {
 public:
  virtual ~Engine() = default;

  // Runs one of the engine's helper processes to its end and answers its
  // exit code. |role| is the value of --type= as the framework's command
  // line reads |argv| (never empty); the engine reads no switch itself.
  virtual int RunSubprocess(const std::vector<std::string>& argv,
                            const std::string& role) = 0;

  // Starts the engine in the browser process; |observer| hears every report
  // until Shutdown.
  virtual StartResult Initialize(const InitParams& params,
                                 EngineObserver* observer) = 0;
  // Runs tasks and window-system events until QuitMessageLoop.
  virtual void RunMessageLoop() = 0;
  // Makes RunMessageLoop return once the current task is done. Tasks still
  // queued then stay queued: the next RunMessageLoop runs them first, and
  // Shutdown drops them unrun.
  virtual void QuitMessageLoop() = 0;
  // Runs |task| on the UI thread after what is already queued.
  virtual void PostTask(std::function<void()> task) = 0;
  // Stops the engine. Every window and browser is already destroyed; tasks
  // still queued are dropped unrun.
  virtual void Shutdown() = 0;

  // The work areas of the screens (each screen less its panels and task
  // bars), the primary screen's first; empty when there is no screen.
  virtual std::vector<ScreenRect> WorkAreas() = 0;
  // How many of the engine's window pixels make one device-independent
  // pixel (the unit of a Views window's size and of a page's window
  // features) on the screen whose work area is |area|: 1 where the
  // engine's window coordinates are device-independent themselves.
  virtual double PixelsPerDip(const ScreenRect& area) { return 1.0; }
  // Where |window| is on the screen, frame included; empty when unknown.
  virtual ScreenRect WindowBounds(WindowId window) = 0;
  // The frame that the window system puts around a top-level window that
  // |params| describes (by its kind and style), as far as it is known.
  virtual FrameInsets WindowFrameOf(const WindowParams& params) = 0;
  // Creates a top-level window, hidden until ShowWindow.
  virtual void CreateWindow(WindowId window, const WindowParams& params) = 0;
  virtual void ShowWindow(WindowId window) = 0;
  virtual void HideWindow(WindowId window) = 0;
  virtual void SetWindowTitle(WindowId window, const std::u16string& title) = 0;
  // The window system's own handle (an HWND) of |window|, which the program
  // then uses with the window system's functions. Null: the engine's windows
  // are not the system's, and the core names them by a handle of its own.
  virtual void* NativeWindowHandle(WindowId window) { return nullptr; }
  // Whether |window| is on the screen (minimized included).
  virtual bool IsWindowShown(WindowId window) = 0;
  // Asks |question| over |window| as one of its dialogs: dismissed by a
  // close request as the others, and answered through OnQuestionAnswered,
  // never from inside this call.
  virtual void AskQuestion(WindowId window,
                           QuestionId id,
                           const Question& question) = 0;
  // Destroys the window; whatever browser it shows has been destroyed or
  // detached before.
  virtual void DestroyWindow(WindowId window) = 0;

  // Creates the page of |browser| and starts loading |url|. For a popup
  // (|opener| not 0, called inside OnPopupRequested) the engine binds the
  // page it is creating for the opener's request, and |url| is what the
  // opener asked for.
  virtual void CreateBrowser(BrowserId browser,
                             const std::string& url,
                             BrowserId opener) = 0;
  // Shows |browser| as the content of |window|.
  virtual void AttachBrowser(BrowserId browser, WindowId window) = 0;
  // Gives |browser|'s page the keyboard focus.
  virtual void FocusBrowser(BrowserId browser) = 0;
  // Loads |url| into |frame| of |browser|.
  virtual void LoadUrl(BrowserId browser,
                       FrameId frame,
                       const std::string& url) = 0;
  // Runs the page's beforeunload step (asking the user if the page wants
  // to stay) and answers through OnBeforeUnloadDone from a later task, never
  // from inside this call.
  virtual void RunBeforeUnload(BrowserId browser) = 0;
  // Destroys the page of |browser|.
  virtual void DestroyBrowser(BrowserId browser) = 0;

  // Lets a held download go on into |path|, or with |show_dialog| into the
  // place the user picks in a save dialog that opens there, as
  // cef_internal::DownloadTargetFor reads it (a relative path: its file
  // name in the user's downloads folder). A file the user was not asked
  // about is never replaced.
  virtual void ContinueDownload(DownloadId download,
                                const std::string& path,
                                bool show_dialog) = 0;
  virtual void CancelDownload(DownloadId download) = 0;
  virtual void PauseDownload(DownloadId download) = 0;
  virtual void ResumeDownload(DownloadId download) = 0;

  // What the engine's browser does itself, so that the core does not.
  // Whether a download waits for ContinueDownload. False: the browser has
  // started it when it is reported and asks the user where it goes in its
  // own save dialog, on its own cleaned name; ContinueDownload then
  // changes nothing, CancelDownload still cancels it.
  virtual bool HoldsDownloads() const { return true; }
};

// Defined by the engine linked into the binary. The core calls it once per
// process, at the first framework call that needs the engine (in a program's
// run, CefExecuteProcess), and keeps the engine until the process ends.
std::unique_ptr<Engine> CreateEngine();

// Defined by the engine linked into the binary, as CreateEngine: whether
// the engine starts its helper processes from this executable (with
// --type=...). Where it does not, no process of this executable is a
// helper, whatever its command line says.
bool StartsHelperProcesses();

// Defined by the engine linked into the binary, as CreateEngine: makes the
// process draw sharp at every display scale, where the window system
// would otherwise stretch its windows as bitmaps. Called before the
// process makes any window; nothing where the engine scales on its own.
void EnableHighDpiSupport();

}  // namespace cef_engine

#endif  // PLATFORM_CORE_ENGINE_H_
