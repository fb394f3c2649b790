// A deterministic engine without pixels, for the shell's unit tests. It
// records every call the program makes of the framework (as the sink of the
// call record, platform/base/call_record.h) and every request the core
// makes of it, keeps the state of its windows, browsers and
// downloads, and lets a test play the page, the user and the window system.
//
// The message loop runs queued tasks in order. Whenever the queue is empty
// it runs the test's next step; when the queue is empty, no step is left and
// nobody asked the loop to quit, it reports a failure (see SetFailureHandler)
// and returns instead of hanging.

#ifndef PLATFORM_ENGINES_SCRIPTED_SCRIPTED_ENGINE_H_
#define PLATFORM_ENGINES_SCRIPTED_SCRIPTED_ENGINE_H_

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace scripted {

using cef_engine::BrowserId;
using cef_engine::DownloadId;
using cef_engine::FrameId;
using cef_engine::WindowId;

// One recorded call: an API call of the program (e.g. "HasSwitch") or a
// request of the core to the engine (prefixed "engine.", e.g.
// "engine.CreateWindow"), with its arguments as text.
struct Call {
  std::string name;
  std::vector<std::string> args;
};

struct WindowState {
  cef_engine::WindowParams params;
  bool shown = false;
  bool destroyed = false;
  std::u16string title;
  // Browsers attached, in order.
  std::vector<BrowserId> browsers;
};

struct BrowserState {
  std::string url;
  BrowserId opener = 0;
  WindowId window = 0;
  bool focused = false;
  bool destroyed = false;
  // Every LoadUrl after creation: (frame, url).
  std::vector<std::pair<FrameId, std::string>> loads;
  int unload_requests = 0;
};

struct QuestionState {
  WindowId window = 0;
  cef_engine::Question question;
  // Answered by the user, or dismissed by a close request of its window.
  bool open = true;
};

struct DownloadState {
  BrowserId browser = 0;
  cef_engine::DownloadInfo info;
  bool continued = false;
  std::string path;
  bool show_dialog = false;
  bool canceled = false;
};

class ScriptedEngine : public cef_engine::Engine {
 public:
  // Installs the sink of the call record, which then reaches this engine's
  // record; the destructor removes it.
  ScriptedEngine();
  ~ScriptedEngine() override;

  // The process's engine, the one CreateEngine hands to the core; made now
  // if the core has not needed it yet. Tests call it before the program's
  // first framework call, so that the record hears every one.
  static ScriptedEngine& Get();

  // Forgets all state, configuration and steps. Call before each test.
  void Reset();

  // Configuration, before the run.
  // RunSubprocess answers |code|.
  void SetSubprocessExitCode(int code) { subprocess_exit_code_ = code; }
  // Initialize answers false.
  void SetInitializeFails(bool fails) { initialize_fails_ = fails; }
  // RunBeforeUnload answers at once with |proceed| (default true); with
  // |hold| it does not answer until the test calls AnswerUnload.
  void SetUnloadBehaviour(bool proceed, bool hold) {
    unload_proceed_ = proceed;
    unload_hold_ = hold;
  }
  // The screens' work areas (the primary's first) and the frame around
  // every window. Default: one screen of 1920 by 1080, no frame.
  void SetScreens(std::vector<cef_engine::ScreenRect> work_areas) {
    work_areas_ = std::move(work_areas);
  }
  // The pixels per device-independent pixel of each screen, in the order
  // of SetScreens; 1 for a screen without one.
  void SetScreenScales(std::vector<double> scales) {
    screen_scales_ = std::move(scales);
  }
  void SetFrame(cef_engine::FrameInsets frame) { frame_ = frame; }
  // Called with a message when the run goes wrong (the loop ran dry). The
  // default prints the message and aborts.
  void SetFailureHandler(std::function<void(const std::string&)> handler) {
    failure_handler_ = std::move(handler);
  }
  // Adds a step, run when the task queue is empty.
  void AddStep(std::function<void()> step) {
    steps_.push_back(std::move(step));
  }

  // What happened.
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> CallsNamed(const std::string& name) const;
  int CountCalls(const std::string& name) const;
  const std::map<WindowId, WindowState>& windows() const { return windows_; }
  const std::map<BrowserId, BrowserState>& browsers() const {
    return browsers_;
  }
  const std::map<DownloadId, DownloadState>& downloads() const {
    return downloads_;
  }
  const std::map<cef_engine::QuestionId, QuestionState>& questions() const {
    return questions_;
  }
  const cef_engine::InitParams& init_params() const { return init_params_; }
  bool initialized() const { return initialized_; }
  bool shut_down() const { return shut_down_; }
  int quit_requests() const { return quit_requests_; }
  // Browsers not destroyed, and windows not destroyed.
  int LiveBrowsers() const;
  int LiveWindows() const;

  // Events, as the page, the user or the window system would cause them.
  // Call them from steps.
  // A close request dismisses the window's open questions, as every
  // engine's window dialogs are dismissed, before the core hears of it.
  void UserClosesWindow(WindowId window);
  // The user answers an open question.
  void UserAnswersQuestion(cef_engine::QuestionId question, bool accepted);
  // The page of |browser| shows its first document.
  void PageShowsDocument(BrowserId browser);
  // The first load of |browser| goes elsewhere (a download, a link for
  // another program); answers the browser that stands for it.
  BrowserId PageHandsOffLoad(BrowserId browser);
  // The page of |browser| asks for full screen; answers the core's answer.
  bool PageRequestsFullScreen(BrowserId browser);
  // Moves |window| so that its top-left, frame included, is at |x|, |y|.
  void UserMovesWindow(WindowId window, int x, int y);
  void PageSetsTitle(BrowserId browser, const std::u16string& title);
  // The engine could not start loading |url| into |frame| at all.
  void EngineRefusesAddress(BrowserId browser,
                            FrameId frame,
                            const std::string& url);
  // The main frame of |browser| now shows |url|.
  void PageShowsAddress(BrowserId browser, const std::string& url);
  void LoadFails(BrowserId browser,
                 FrameId frame,
                 int error_code,
                 const std::u16string& error_text,
                 const std::string& failed_url);
  // Answers the popup's browser id, 0 when refused.
  BrowserId PageOpensPopup(BrowserId opener,
                           const std::string& url,
                           const cef_engine::PopupFeatures& features = {});
  void PageRequestsDownload(BrowserId browser,
                            DownloadId download,
                            const cef_engine::DownloadInfo& info);
  void DownloadProgresses(DownloadId download,
                          const cef_engine::DownloadInfo& info);
  void PageClosesItself(BrowserId browser);
  // The engine's browser closes the page of |browser| on its own (the user
  // closed its window and the page agreed, or the page closed itself) and
  // tells the core afterwards. The browser, and with its last browser its
  // window, are gone before the core hears of it.
  void BrowserClosesPage(BrowserId browser);
  // The engine's browser ends under the program (killed, crashed): every
  // browser and window is gone, and the core hears |why|.
  void BrowserLost(const std::string& why);
  // Answers a held beforeunload.
  void AnswerUnload(BrowserId browser, bool proceed);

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
  double PixelsPerDip(const cef_engine::ScreenRect& area) override;
  cef_engine::ScreenRect WindowBounds(WindowId window) override;
  cef_engine::FrameInsets WindowFrameOf(
      const cef_engine::WindowParams& params) override;
  void CreateWindow(WindowId window,
                    const cef_engine::WindowParams& params) override;
  void ShowWindow(WindowId window) override;
  void HideWindow(WindowId window) override;
  void SetWindowTitle(WindowId window, const std::u16string& title) override;
  bool IsWindowShown(WindowId window) override;
  void AskQuestion(WindowId window,
                   cef_engine::QuestionId id,
                   const cef_engine::Question& question) override;
  void DestroyWindow(WindowId window) override;
  void CreateBrowser(BrowserId browser,
                     const std::string& url,
                     BrowserId opener) override;
  void AttachBrowser(BrowserId browser, WindowId window) override;
  void FocusBrowser(BrowserId browser) override;
  void LoadUrl(BrowserId browser,
               FrameId frame,
               const std::string& url) override;
  void RunBeforeUnload(BrowserId browser) override;
  void DestroyBrowser(BrowserId browser) override;
  void ContinueDownload(DownloadId download,
                        const std::string& path,
                        bool show_dialog) override;
  void CancelDownload(DownloadId download) override;
  void PauseDownload(DownloadId download) override;
  void ResumeDownload(DownloadId download) override;

 private:
  void Record(std::string name, std::vector<std::string> args);
  // Marks |browser| gone, and its window once none of the window's browsers
  // is left.
  void MarkBrowserGone(BrowserId browser);
  void Fail(const std::string& message);

  int subprocess_exit_code_ = 0;
  bool initialize_fails_ = false;
  bool unload_proceed_ = true;
  bool unload_hold_ = false;
  std::function<void(const std::string&)> failure_handler_;
  std::vector<cef_engine::ScreenRect> work_areas_{{0, 0, 1920, 1080}};
  std::vector<double> screen_scales_;
  cef_engine::FrameInsets frame_;
  std::deque<std::function<void()>> steps_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  int quit_requests_ = 0;
  bool initialized_ = false;
  bool shut_down_ = false;
  cef_engine::InitParams init_params_;
  cef_engine::EngineObserver* observer_ = nullptr;
  std::vector<Call> calls_;
  std::map<WindowId, WindowState> windows_;
  std::map<BrowserId, BrowserState> browsers_;
  std::map<DownloadId, DownloadState> downloads_;
  std::map<cef_engine::QuestionId, QuestionState> questions_;
};

}  // namespace scripted

#endif  // PLATFORM_ENGINES_SCRIPTED_SCRIPTED_ENGINE_H_
