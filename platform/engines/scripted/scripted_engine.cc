/*
 * Stands in for a browser engine by keeping windows, browsers, downloads and questions as plain
 * map entries that change only when a method writes them. Requests from the core are logged with
 * an "engine." prefix and update those entries; events played by a test are logged with "event."
 * and mostly go straight to the observer, while question and beforeunload answers travel through
 * the task queue. RunMessageLoop drives both sides, draining tasks before it takes the next step.
 * Initialize must have stored the observer before an event that reports to it is played, and
 * Shutdown and Reset clear it again. Destroyed windows and browsers keep their entries with a
 * flag, so a test can still inspect them afterwards.
 */
#include "platform/engines/scripted/scripted_engine.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/base/call_record.h"
#include "platform/base/utf.h"
#include "platform/core/core.h"

namespace scripted {

namespace {

// Recorded arguments are UTF-8, so a test compares titles and error texts with plain narrow
// strings.
std::string Text(const std::u16string& text) {
  return platform_base::Utf16ToUtf8(text);
}

std::string Bool(bool value) {
  return value ? "true" : "false";
}

}  // namespace

ScriptedEngine::ScriptedEngine() {
  platform_base::SetCallSink(
      [this](const std::string& name, const std::vector<std::string>& args) {
        // Framework calls land in the same list as the "engine." and "event." entries, so calls_
        // gives one order across all three.
        Record(name, args);
      });
}

// The sink's lambda holds this object's pointer, so it must be removed before the object goes.
ScriptedEngine::~ScriptedEngine() {
  platform_base::SetCallSink(nullptr);
}

// static
ScriptedEngine& ScriptedEngine::Get() {
  // The core made this engine through CreateEngine and keeps it for the
  // whole process.
  return static_cast<ScriptedEngine&>(cef_internal::Core::Get().engine());
}

// Every field goes back to its initial value, but the call sink stays installed, as only the
// constructor sets it. Dropping tasks_ together with observer_ matters: queued answers use the
// observer when they run, not when they are posted.
void ScriptedEngine::Reset() {
  subprocess_exit_code_ = 0;
  initialize_fails_ = false;
  unload_proceed_ = true;
  unload_hold_ = false;
  failure_handler_ = nullptr;
  work_areas_ = {cef_engine::ScreenRect{0, 0, 1920, 1080}};
  screen_scales_.clear();
  frame_ = {};
  steps_.clear();
  tasks_.clear();
  quit_ = false;
  quit_requests_ = 0;
  initialized_ = false;
  shut_down_ = false;
  init_params_ = {};
  observer_ = nullptr;
  calls_.clear();
  windows_.clear();
  browsers_.clear();
  downloads_.clear();
  questions_.clear();
}

// Returns copies, so the result stays valid when later calls are recorded or Reset empties the
// list.
std::vector<Call> ScriptedEngine::CallsNamed(const std::string& name) const {
  std::vector<Call> found;
  for (const Call& call : calls_) {
    if (call.name == name)
      found.push_back(call);
  }
  return found;
}

int ScriptedEngine::CountCalls(const std::string& name) const {
  int count = 0;
  for (const Call& call : calls_)
    count += call.name == name;
  return count;
}

// Entries are not erased when a browser is destroyed, so the map's size would count the dead ones
// too; the flag decides.
int ScriptedEngine::LiveBrowsers() const {
  int count = 0;
  for (const auto& [id, browser] : browsers_)
    count += !browser.destroyed;
  return count;
}

int ScriptedEngine::LiveWindows() const {
  int count = 0;
  for (const auto& [id, window] : windows_)
    count += !window.destroyed;
  return count;
}

void ScriptedEngine::Record(std::string name, std::vector<std::string> args) {
  calls_.push_back(Call{std::move(name), std::move(args)});
}

// With browsers 1 and 2 in a window, marking 1 finds 2 still live and leaves the window alone;
// marking 2 then finds none live and takes the window down as well.
void ScriptedEngine::MarkBrowserGone(BrowserId browser) {
  BrowserState& state = browsers_[browser];
  state.destroyed = true;
  state.focused = false;
  auto window = windows_.find(state.window);
  // A browser not yet attached carries window id 0; with no window under that id there is nothing
  // more to mark.
  if (window == windows_.end())
    return;
  for (BrowserId other : window->second.browsers) {
    if (!browsers_[other].destroyed)
      return;
  }
  window->second.destroyed = true;
  window->second.shown = false;
}

// Returns when a handler is set, so each caller has to leave by itself after calling this; without
// a handler the process aborts here.
void ScriptedEngine::Fail(const std::string& message) {
  if (failure_handler_) {
    failure_handler_(message);
    return;
  }
  std::fprintf(stderr, "scripted engine: %s\n", message.c_str());
  std::abort();
}

// ------------------------------------------------------------------ Events

void ScriptedEngine::UserClosesWindow(WindowId window) {
  Record("event.UserClosesWindow", {std::to_string(window)});
  auto it = windows_.find(window);
  if (it == windows_.end() || it->second.destroyed) {
    Fail("UserClosesWindow: no window " + std::to_string(window));
    return;
  }
  // Questions are closed at once, but their "no" answers are only queued: the observer gets the
  // close request below first, and the answers when the loop runs next.
  for (auto& [id, question] : questions_) {
    if (question.window == window && question.open) {
      question.open = false;
      // The id is copied into the task, which runs after this loop and its variables are gone.
      PostTask([this, id = id] { observer_->OnQuestionAnswered(id, false); });
    }
  }
  observer_->OnWindowCloseRequested(window);
}

void ScriptedEngine::UserAnswersQuestion(cef_engine::QuestionId question,
                                         bool accepted) {
  Record("event.UserAnswersQuestion",
         {std::to_string(question), accepted ? "accept" : "reject"});
  auto it = questions_.find(question);
  if (it == questions_.end() || !it->second.open) {
    Fail("UserAnswersQuestion: no open question " + std::to_string(question));
    return;
  }
  // Closed before the answer is delivered, so a second answer to the same question fails even
  // while the first is still queued.
  it->second.open = false;
  PostTask([this, question, accepted] {
    observer_->OnQuestionAnswered(question, accepted);
  });
}

// Calls the observer directly, inside the running step, as the other page events do; whatever the
// core requests in response is recorded before this returns.
void ScriptedEngine::PageShowsDocument(BrowserId browser) {
  Record("event.PageShowsDocument", {std::to_string(browser)});
  observer_->OnDocumentShown(browser);
}

BrowserId ScriptedEngine::PageHandsOffLoad(BrowserId browser) {
  Record("event.PageHandsOffLoad", {std::to_string(browser)});
  return observer_->OnLoadHandedOff(browser);
}

bool ScriptedEngine::PageRequestsFullScreen(BrowserId browser) {
  Record("event.PageRequestsFullScreen", {std::to_string(browser)});
  return observer_->OnFullScreenRequested(browser);
}

// The observer is not told; the core sees the move when it next asks for WindowBounds. Clearing
// use_default_position is what makes the new x and y count there.
void ScriptedEngine::UserMovesWindow(WindowId window, int x, int y) {
  Record("event.UserMovesWindow",
         {std::to_string(window), std::to_string(x), std::to_string(y)});
  cef_engine::WindowParams& params = windows_[window].params;
  params.x = x;
  params.y = y;
  params.use_default_position = false;
}

// Leaves the window's stored title as it is: that changes only if the core answers with
// SetWindowTitle.
void ScriptedEngine::PageSetsTitle(BrowserId browser,
                                   const std::u16string& title) {
  Record("event.PageSetsTitle", {std::to_string(browser), Text(title)});
  observer_->OnTitleChanged(browser, title);
}

void ScriptedEngine::EngineRefusesAddress(BrowserId browser,
                                          FrameId frame,
                                          const std::string& url) {
  Record("event.EngineRefusesAddress",
         {std::to_string(browser), std::to_string(frame), url});
  observer_->OnAddressRefused(browser, frame, url);
}

// BrowserState::url is not touched and keeps the address the browser was created with.
void ScriptedEngine::PageShowsAddress(BrowserId browser,
                                      const std::string& url) {
  Record("event.PageShowsAddress", {std::to_string(browser), url});
  observer_->OnAddressChanged(browser, url);
}

void ScriptedEngine::LoadFails(BrowserId browser,
                               FrameId frame,
                               int error_code,
                               const std::u16string& error_text,
                               const std::string& failed_url) {
  Record("event.LoadFails",
         {std::to_string(browser), std::to_string(frame),
          std::to_string(error_code), Text(error_text), failed_url});
  observer_->OnLoadFailed(browser, frame, error_code, error_text, failed_url);
}

BrowserId ScriptedEngine::PageOpensPopup(
    BrowserId opener,
    const std::string& url,
    const cef_engine::PopupFeatures& features) {
  Record("event.PageOpensPopup", {std::to_string(opener), url});
  return observer_->OnPopupRequested(opener, url, u"", true, features);
}

void ScriptedEngine::PageRequestsDownload(
    BrowserId browser,
    DownloadId download,
    const cef_engine::DownloadInfo& info) {
  Record("event.PageRequestsDownload",
         {std::to_string(browser), std::to_string(download), info.url});
  DownloadState state;
  state.browser = browser;
  state.info = info;
  // Stored before the observer hears of it, so that a ContinueDownload or CancelDownload made from
  // inside the callback lands on this entry instead of being overwritten. Reusing an id starts
  // over with a fresh state.
  downloads_[download] = state;
  observer_->OnDownloadRequested(browser, download, info);
}

// The browser comes from the entry PageRequestsDownload made, so that event has to come first;
// otherwise the observer is given browser 0.
void ScriptedEngine::DownloadProgresses(DownloadId download,
                                        const cef_engine::DownloadInfo& info) {
  Record("event.DownloadProgresses", {std::to_string(download)});
  auto& state = downloads_[download];
  state.info = info;
  observer_->OnDownloadUpdated(state.browser, download, info);
}

// Only a request: the browser stays live until the core destroys it, unlike in BrowserClosesPage.
void ScriptedEngine::PageClosesItself(BrowserId browser) {
  Record("event.PageClosesItself", {std::to_string(browser)});
  observer_->OnBrowserCloseRequested(browser);
}

void ScriptedEngine::BrowserClosesPage(BrowserId browser) {
  Record("event.BrowserClosesPage", {std::to_string(browser)});
  auto it = browsers_.find(browser);
  if (it == browsers_.end() || it->second.destroyed) {
    Fail("BrowserClosesPage: no browser " + std::to_string(browser));
    return;
  }
  // A browser that closes pages itself has closed this one before it says
  // so: the core's DestroyBrowser and DestroyWindow that follow find it gone,
  // and are recorded all the same.
  MarkBrowserGone(browser);
  observer_->OnBrowserClosed(browser);
}

// Goes over both maps separately, because windows without browsers would be missed by following
// browsers to their windows.
void ScriptedEngine::BrowserLost(const std::string& why) {
  Record("event.BrowserLost", {why});
  // Every window goes with the browser's process, one that never got a page
  // too; the core's closes that follow are recorded all the same.
  for (auto& entry : browsers_) {
    entry.second.destroyed = true;
    entry.second.focused = false;
  }
  for (auto& entry : windows_) {
    entry.second.destroyed = true;
    entry.second.shown = false;
  }
  observer_->OnEngineLost(why);
}

// Reaches the observer directly, not through the queue as the automatic answer of RunBeforeUnload
// does.
void ScriptedEngine::AnswerUnload(BrowserId browser, bool proceed) {
  Record("event.AnswerUnload", {std::to_string(browser), Bool(proceed)});
  observer_->OnBeforeUnloadDone(browser, proceed);
}

// ------------------------------------------------------ cef_engine::Engine

int ScriptedEngine::RunSubprocess(const std::vector<std::string>& argv,
                                  const std::string& role) {
  // The role comes first, then argv in its order: role "r" with argv {"a", "b"} is recorded as
  // {"role=r", "a", "b"}.
  std::vector<std::string> args = {"role=" + role};
  args.insert(args.end(), argv.begin(), argv.end());
  Record("engine.RunSubprocess", args);
  return subprocess_exit_code_;
}

cef_engine::StartResult ScriptedEngine::Initialize(
    const cef_engine::InitParams& params,
    cef_engine::EngineObserver* observer) {
  Record("engine.Initialize",
         {"no_sandbox=" + Bool(params.no_sandbox),
          "no_sandbox_switch=" + Bool(params.no_sandbox_switch),
          "chrome_runtime=" + Bool(params.chrome_runtime)});
  // Kept even when the start is refused, so a test can check the parameters of a failed
  // Initialize; the observer is stored only on success.
  init_params_ = params;
  if (initialize_fails_)
    return cef_engine::StartResult::kUnavailable;
  observer_ = observer;
  initialized_ = true;
  quit_ = false;
  return cef_engine::StartResult::kStarted;
}

// One task or one step runs per pass, and tasks go first. With steps A and B, where A posts T1 and
// T2, the order is A, T1, T2, B, so B sees everything A set off.
void ScriptedEngine::RunMessageLoop() {
  Record("engine.RunMessageLoop", {});
  // A quit asked for before the loop starts does not end it; it only shows in quit_requests_.
  quit_ = false;
  while (!quit_) {
    if (!tasks_.empty()) {
      // Taken out of the queue before it runs, since the task may post others or empty the queue
      // through Shutdown or Reset.
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
      continue;
    }
    if (!steps_.empty()) {
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
      continue;
    }
    // A failure handler may return, so the break is needed to keep the loop from spinning on empty
    // queues.
    Fail(
        "the message loop ran out of events and steps, and nobody asked "
        "it to quit");
    break;
  }
  // Tasks left now wait for the next loop, or for Shutdown to drop them.
}

// Takes effect between tasks: the one that calls this runs to its end, and those behind it stay
// queued.
void ScriptedEngine::QuitMessageLoop() {
  Record("engine.QuitMessageLoop", {});
  ++quit_requests_;
  quit_ = true;
}

void ScriptedEngine::PostTask(std::function<void()> task) {
  tasks_.push_back(std::move(task));
}

// The queue is emptied along with the observer, since queued question answers use it without a
// check. Windows, browsers and recorded calls remain for the test to look at.
void ScriptedEngine::Shutdown() {
  Record("engine.Shutdown", {});
  shut_down_ = true;
  initialized_ = false;
  observer_ = nullptr;
  tasks_.clear();
}

std::vector<cef_engine::ScreenRect> ScriptedEngine::WorkAreas() {
  return work_areas_;
}

// Finds the screen by comparing its whole work area, then takes the scale at the same index. With
// two screens and scales {2.0}, the first gives 2.0 and the second falls through to 1.0.
double ScriptedEngine::PixelsPerDip(const cef_engine::ScreenRect& area) {
  for (size_t i = 0; i < work_areas_.size() && i < screen_scales_.size(); ++i) {
    if (work_areas_[i] == area)
      return screen_scales_[i];
  }
  return 1.0;
}

// Answers the outer size, frame included, and an empty rectangle for an unknown or destroyed
// window. An 800 by 600 window at the default position, with insets of 4 left, right and bottom
// and 30 on top, gives 0, 0, 808, 634 on the default screen.
cef_engine::ScreenRect ScriptedEngine::WindowBounds(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || it->second.destroyed)
    return {};
  const cef_engine::WindowParams& params = it->second.params;
  // A window the system placed sits at the primary work area's corner.
  cef_engine::ScreenRect bounds{params.x, params.y, params.width,
                                params.height};
  if (params.use_default_position && !work_areas_.empty()) {
    bounds.x = work_areas_.front().x;
    bounds.y = work_areas_.front().y;
  }
  bounds.width += frame_.left + frame_.right;
  bounds.height += frame_.top + frame_.bottom;
  return bounds;
}

cef_engine::FrameInsets ScriptedEngine::WindowFrameOf(
    const cef_engine::WindowParams& params) {
  return frame_;
}

void ScriptedEngine::CreateWindow(WindowId window,
                                  const cef_engine::WindowParams& params) {
  Record("engine.CreateWindow",
         {std::to_string(window),
          params.kind == cef_engine::WindowKind::kViews ? "views" : "native",
          Text(params.title), std::to_string(params.width),
          std::to_string(params.height)});
  WindowState state;
  state.params = params;
  // Held apart from params, which keeps the title asked for at creation while SetWindowTitle
  // changes this one.
  state.title = params.title;
  windows_[window] = state;
}

void ScriptedEngine::ShowWindow(WindowId window) {
  Record("engine.ShowWindow", {std::to_string(window)});
  windows_[window].shown = true;
}

void ScriptedEngine::HideWindow(WindowId window) {
  Record("engine.HideWindow", {std::to_string(window)});
  windows_[window].shown = false;
}

void ScriptedEngine::SetWindowTitle(WindowId window,
                                    const std::u16string& title) {
  Record("engine.SetWindowTitle", {std::to_string(window), Text(title)});
  windows_[window].title = title;
}

bool ScriptedEngine::IsWindowShown(WindowId window) {
  // Looked up with find, as indexing would add an entry for an unknown id and a mere query would
  // then alter LiveWindows.
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.shown;
}

void ScriptedEngine::AskQuestion(WindowId window,
                                 cef_engine::QuestionId id,
                                 const cef_engine::Question& question) {
  Record("engine.AskQuestion",
         {std::to_string(window), std::to_string(id), Text(question.title)});
  // The question stays open until UserAnswersQuestion or UserClosesWindow closes it; nothing
  // answers it by itself.
  questions_[id] = QuestionState{window, question, true};
}

// Does not mark the window's browsers: the core destroys those with requests of their own.
void ScriptedEngine::DestroyWindow(WindowId window) {
  Record("engine.DestroyWindow", {std::to_string(window)});
  windows_[window].destroyed = true;
  windows_[window].shown = false;
}

void ScriptedEngine::CreateBrowser(BrowserId browser,
                                   const std::string& url,
                                   BrowserId opener) {
  Record("engine.CreateBrowser",
         {std::to_string(browser), url, std::to_string(opener)});
  BrowserState state;
  state.url = url;
  state.opener = opener;
  browsers_[browser] = state;
}

void ScriptedEngine::AttachBrowser(BrowserId browser, WindowId window) {
  Record("engine.AttachBrowser",
         {std::to_string(browser), std::to_string(window)});
  // The link is stored on both sides: MarkBrowserGone goes from the browser to its window, then
  // through that window's list to look for others still live.
  browsers_[browser].window = window;
  windows_[window].browsers.push_back(browser);
}

void ScriptedEngine::FocusBrowser(BrowserId browser) {
  Record("engine.FocusBrowser", {std::to_string(browser)});
  // Sets the flag on every browser, so at most one has focus; an unknown id clears them all and
  // adds no entry.
  for (auto& [id, state] : browsers_)
    state.focused = id == browser;
}

void ScriptedEngine::LoadUrl(BrowserId browser,
                             FrameId frame,
                             const std::string& url) {
  Record("engine.LoadUrl",
         {std::to_string(browser), std::to_string(frame), url});
  browsers_[browser].loads.emplace_back(frame, url);
}

void ScriptedEngine::RunBeforeUnload(BrowserId browser) {
  Record("engine.RunBeforeUnload", {std::to_string(browser)});
  // Counted before the hold check, so a test can see that a held request arrived.
  ++browsers_[browser].unload_requests;
  if (unload_hold_)
    return;
  // Read now and not in the task, so a SetUnloadBehaviour call made before the task runs does not
  // change this answer.
  const bool proceed = unload_proceed_;
  PostTask([this, browser, proceed] {
    if (observer_)
      observer_->OnBeforeUnloadDone(browser, proceed);
  });
}

// Unlike MarkBrowserGone, leaves the window alone even when this was its last browser; the core
// asks for DestroyWindow itself.
void ScriptedEngine::DestroyBrowser(BrowserId browser) {
  Record("engine.DestroyBrowser", {std::to_string(browser)});
  browsers_[browser].destroyed = true;
  browsers_[browser].focused = false;
}

// No file is written: the core's decision is only noted, and progress comes when the test plays
// DownloadProgresses.
void ScriptedEngine::ContinueDownload(DownloadId download,
                                      const std::string& path,
                                      bool show_dialog) {
  Record("engine.ContinueDownload",
         {std::to_string(download), path, Bool(show_dialog)});
  auto& state = downloads_[download];
  state.continued = true;
  state.path = path;
  state.show_dialog = show_dialog;
}

void ScriptedEngine::CancelDownload(DownloadId download) {
  Record("engine.CancelDownload", {std::to_string(download)});
  downloads_[download].canceled = true;
}

// Pausing and resuming show only in the recorded calls; DownloadState has no field for them.
void ScriptedEngine::PauseDownload(DownloadId download) {
  Record("engine.PauseDownload", {std::to_string(download)});
}

void ScriptedEngine::ResumeDownload(DownloadId download) {
  Record("engine.ResumeDownload", {std::to_string(download)});
}

}  // namespace scripted

namespace cef_engine {

// ScriptedEngine::Get casts the core's engine to ScriptedEngine without a check, so this must go
// on returning that type.
std::unique_ptr<Engine> CreateEngine() {
  return std::make_unique<scripted::ScriptedEngine>();
}

bool StartsHelperProcesses() {
  return true;
}

// Nothing to switch on without pixels; the scales that PixelsPerDip answers come from
// SetScreenScales.
void EnableHighDpiSupport() {}

}  // namespace cef_engine
