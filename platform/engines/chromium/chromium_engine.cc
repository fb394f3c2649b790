#include "platform/engines/chromium/chromium_engine.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/base/utf.h"
#include "platform/core/captions.h"
#include "platform/core/sandbox_choice.h"
#include "platform/engines/chromium/browser_process.h"
#include "platform/engines/chromium/ending_signals.h"
#include "platform/engines/chromium/net_errors.h"
#include "platform/engines/posix/display.h"
#include "platform/engines/posix/private_files.h"

namespace chromium_engine {

namespace {

using cef_engine::BrowserId;
using cef_engine::DownloadId;
using cef_engine::FrameId;
using cef_engine::kMainFrameId;
using cef_engine::WindowId;

// The page every application window opens on: blank, captioned with the
// program's name until the application's own page has a title. The engine
// is attached to it before the application's address loads.
constexpr char kFirstPage[] = "data:text/html,%3Ctitle%3Evarnholt%3C/title%3E";

// Run in every document before its own scripts. Chromium opens a page's
// new window as a tab of a browser window unless the page asks for a
// popup; the application's windows are application windows, so every
// window.open asks for one, and so does a plain click on a link that
// opens a new window (as the link would: no opener unless rel says so).
// A page that stops the click before it reaches the window still gets a
// tab, which the engine then replaces.
constexpr char kWindowsStayApplicationWindows[] = R"js((() => {
  const open = window.open;
  const popup = (features) => {
    const text = features === undefined || features === null ? "" : String(features);
    return text.trim() === "" ? "popup" : text + ",popup";
  };
  // A link for another program (mailto:, tel:, ...) opens no window of
  // its own: the browser hands it on from the page, which stays.
  const web = /^(https?|file|data|blob|about|javascript):/i;
  window.open = function(url, target, features) {
    const self = this === undefined || this === null ? window : this;
    const address = url === undefined ? "" : String(url);
    let resolved = address;
    try {
      resolved = new URL(address, document.baseURI).href;
    } catch (error) {
    }
    if (address !== "" && !web.test(resolved)) {
      self.location.assign(resolved);
      return null;
    }
    return open.call(self, address, target === undefined ? "_blank" : target,
                     popup(features));
  };
  addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.ctrlKey ||
        event.shiftKey || event.metaKey || event.altKey) {
      return;
    }
    const link = event.composedPath().find(
        (node) => node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement);
    if (!link || !link.href || link.hasAttribute("download"))
      return;
    const base = document.querySelector("base[target]");
    const target = link.getAttribute("target") ?? (base ? base.target : "");
    if (target.toLowerCase() !== "_blank")
      return;
    if (!web.test(link.href)) {
      // A link for another program opens no window either.
      event.preventDefault();
      location.assign(link.href);
      return;
    }
    const rel = (link.rel || "").toLowerCase().split(/\s+/);
    const features = ["popup"];
    if (!rel.includes("opener"))
      features.push("noopener");
    if (rel.includes("noreferrer"))
      features.push("noreferrer");
    event.preventDefault();
    open.call(window, link.href, "_blank", features.join(","));
  });
})();)js";

// How long the end of the program waits for the browser to close.
constexpr std::chrono::seconds kCloseWait(10);

bool EnvironmentIs(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set && std::string(set) == value;
}

std::string Text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string())
    return std::string();
  return it->get<std::string>();
}

// Chromium's short name of a net error ("ERR_CONNECTION_REFUSED"), as the
// framework hands it on; the protocol prefixes it with its namespace.
std::u16string ErrorText(std::string text) {
  if (text.compare(0, 5, "net::") == 0)
    text.erase(0, 5);
  return platform_base::Utf8ToUtf16(text);
}

// Addresses that the user meant to see when a new tab or browser window
// opened for them; a new tab's own pages are not.
bool IsWebAddress(const std::string& url) {
  for (const char* scheme : {"http:", "https:", "file:", "data:", "blob:"}) {
    if (url.compare(0, std::char_traits<char>::length(scheme), scheme) == 0)
      return true;
  }
  return false;
}

}  // namespace

ChromiumEngine::ChromiumEngine() = default;

ChromiumEngine::~ChromiumEngine() {
  if (browser_pid_ > 0)
    Shutdown();
}

int ChromiumEngine::RunSubprocess(const std::vector<std::string>& argv,
                                  const std::string& role) {
  // Never asked: Chromium starts its helpers from its own executable
  // (StartsHelperProcesses).
  return 0;
}

cef_engine::StartResult ChromiumEngine::Initialize(
    const cef_engine::InitParams& params,
    cef_engine::EngineObserver* observer) {
  if (observer_)
    return cef_engine::StartResult::kUnavailable;
  std::string error;
  launcher_ = chromium_engine::FindBrowser(&error);
  if (launcher_.empty()) {
    std::fprintf(stderr, "varnholt: %s\n", error.c_str());
    return cef_engine::StartResult::kUnavailable;
  }
  if (!posix_engine::CanReachDisplay(&error)) {
    std::fprintf(stderr, "varnholt: %s\n", error.c_str());
    return cef_engine::StartResult::kUnavailable;
  }

  passed_switches_ = PassedSwitches(params.argv);
  trace_ = EnvironmentIs("VARNHOLT_TRACE_PROTOCOL", "1");
  // The one rule of the sandbox; Chromium itself has no other way to
  // switch it off than the switch that the rule passes on.
  const cef_internal::SandboxChoice sandbox =
      cef_internal::ChooseSandbox(params.no_sandbox, params.no_sandbox_switch,
                                  std::string(), geteuid() == 0);
  switch (sandbox.action) {
    case cef_internal::SandboxChoice::Action::kRefuse:
      std::fprintf(stderr, "varnholt: %s\n", sandbox.message.c_str());
      std::fflush(stderr);
      return cef_engine::StartResult::kRefused;
    case cef_internal::SandboxChoice::Action::kUnsandboxed:
      std::fprintf(stderr, "varnholt: %s\n", sandbox.message.c_str());
      if (std::find(passed_switches_.begin(), passed_switches_.end(),
                    "--no-sandbox") == passed_switches_.end()) {
        passed_switches_.push_back("--no-sandbox");
      }
      break;
    case cef_internal::SandboxChoice::Action::kSandboxed:
      break;
  }

  // A killed run's profile is swept before this run makes its own.
  posix_engine::RunFolder::RemoveLeftovers("profiles");
  profile_ = std::make_unique<posix_engine::RunFolder>("profiles");
  const std::string& profile = profile_->Claim(&error);
  if (profile.empty() || !WriteProfilePreferences(profile, &error)) {
    std::fprintf(stderr, "varnholt: no folder for the browser's profile: %s\n",
                 error.c_str());
    profile_.reset();
    return cef_engine::StartResult::kUnavailable;
  }
  observer_ = observer;
  WatchEndingSignals();
  AdoptOrphanedHelpers();
  return cef_engine::StartResult::kStarted;
}

// ------------------------------------------------------------ Message loop

void ChromiumEngine::RunMessageLoop() {
  quit_ = false;
  while (!quit_) {
    // What is queued now runs first; what those tasks queue waits for the
    // pipe to be read once, so that neither can starve the other.
    size_t queued = tasks_.size();
    while (queued-- > 0 && !tasks_.empty() && !quit_) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
    if (quit_)
      break;
    int timeout_ms = tasks_.empty() ? 1000 : 0;
    if (pipe_ && !pipe_->closed()) {
      if (auto deadline = pipe_->NextDeadline()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            *deadline - DevToolsPipe::Clock::now());
        timeout_ms =
            std::clamp<int>(static_cast<int>(left.count()) + 1, 0, timeout_ms);
      }
      pollfd fds[2] = {{pipe_->read_fd(), POLLIN, 0},
                       {EndingSignalFd(), POLLIN, 0}};
      const int ready = poll(fds, 2, timeout_ms);
      if (ready > 0 && (fds[1].revents & POLLIN))
        EndOnSignal();
      if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        pipe_->ReadAvailable();
      if (pipe_ && !pipe_->closed())
        pipe_->ExpireReplies();
    } else if (tasks_.empty()) {
      pollfd fd = {EndingSignalFd(), POLLIN, 0};
      if (poll(&fd, 1, timeout_ms) > 0)
        EndOnSignal();
    }
  }
}

void ChromiumEngine::EndOnSignal() {
  const int signal_number = TakeEndingSignal();
  if (signal_number <= 0)
    return;
  // The session ends or the user pressed Ctrl+C: the browser closes and
  // the profile goes with it, then the program ends as the signal says.
  Shutdown();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void ChromiumEngine::QuitMessageLoop() {
  quit_ = true;
}

void ChromiumEngine::PostTask(std::function<void()> task) {
  Post(std::move(task));
}

void ChromiumEngine::Shutdown() {
  shutting_down_ = true;
  tasks_.clear();
  if (pipe_ && !pipe_->closed()) {
    std::string ignored;
    pipe_->Call("Browser.close", Json::object(), std::chrono::seconds(5),
                &ignored);
  }
  if (browser_pid_ > 0) {
    int status = WaitForExit(browser_pid_, kCloseWait);
    if (status == -1) {
      std::fprintf(stderr,
                   "varnholt: Chromium did not close within %d s; ending it\n",
                   static_cast<int>(kCloseWait.count()));
      kill(browser_pid_, SIGTERM);
      if (WaitForExit(browser_pid_, std::chrono::seconds(3)) == -1) {
        kill(browser_pid_, SIGKILL);
        WaitForExit(browser_pid_, std::chrono::seconds(3));
      }
    }
    browser_pid_ = -1;
  }
  pipe_.reset();
  // Chromium's helpers outlive a browser that was killed by a moment, and
  // write to the profile meanwhile.
  if (launched_)
    WaitForHelpers(std::chrono::seconds(5));
  // Chromium and every process of its own are gone: the profile can go.
  profile_.reset();
  browsers_.clear();
  windows_.clear();
  downloads_.clear();
  download_ids_.clear();
  requests_.clear();
  session_targets_.clear();
  observer_ = nullptr;
}

// ----------------------------------------------------------------- Windows

std::vector<cef_engine::ScreenRect> ChromiumEngine::WorkAreas() {
  // Chromium keeps its windows on the screen itself.
  return {};
}

cef_engine::ScreenRect ChromiumEngine::WindowBounds(WindowId window) {
  return {};
}

cef_engine::FrameInsets ChromiumEngine::WindowFrameOf(
    const cef_engine::WindowParams& params) {
  return {};
}

void ChromiumEngine::CreateWindow(WindowId window,
                                  const cef_engine::WindowParams& params) {
  windows_[window].params = params;
}

void ChromiumEngine::ShowWindow(WindowId window) {
  // Chromium shows a page's window as soon as the page has one.
}

void ChromiumEngine::HideWindow(WindowId window) {}

bool ChromiumEngine::IsWindowShown(WindowId window) {
  return windows_.count(window) != 0;
}

void ChromiumEngine::AskQuestion(WindowId window,
                                 cef_engine::QuestionId id,
                                 const cef_engine::Question& question) {
  // The core asks nothing of a browser that asks its own questions (it
  // places its downloads itself); should it, the default answer stands.
  PostTask([this, id] {
    if (observer_)
      observer_->OnQuestionAnswered(id, false);
  });
}

void ChromiumEngine::SetWindowTitle(WindowId window,
                                    const std::u16string& title) {
  // Chromium captions its windows with their pages' titles itself. A page
  // of the program's own (a data: document such as the error page) has no
  // title, and Chromium would caption it with its whole address: the
  // caption the program gives becomes the document's title instead (what
  // the page's bytes say is left as it is).
  auto shown = windows_.find(window);
  Browser* browser =
      shown == windows_.end() ? nullptr : FindBrowser(shown->second.browser);
  if (!browser || browser->gone || browser->session.empty() || title.empty() ||
      !cef_internal::IsDataUrl(browser->address)) {
    return;
  }
  browser->caption = title;
  CaptionDataDocument(*browser);
}

void ChromiumEngine::CaptionDataDocument(const Browser& browser) {
  if (browser.caption.empty() || browser.caption == browser.title)
    return;
  // A document that has only just committed may have no element to hold a
  // title, or no script context yet: the caption is given again once the
  // document is parsed (Page.domContentEventFired).
  Send("Runtime.evaluate",
       {{"expression",
         "document.title = " +
             Json(platform_base::Utf16ToUtf8(browser.caption)).dump()}},
       browser.session);
}

void ChromiumEngine::DestroyWindow(WindowId window) {
  windows_.erase(window);
}

// ---------------------------------------------------------------- Browsers

void ChromiumEngine::CreateBrowser(BrowserId id,
                                   const std::string& url,
                                   BrowserId opener) {
  Browser& browser = browsers_[id];
  browser.id = id;
  if (opener != 0 && !offered_popup_.empty()) {
    // Chromium has made the popup's page already and loads it itself.
    browser.target = offered_popup_;
    browser.session = SessionOfTarget(browser.target);
    return;
  }
  browser.url = url;
  if (launched_) {
    awaited_windows_.push_back(id);
    OpenAppWindow(id, url);
  }
}

void ChromiumEngine::AttachBrowser(BrowserId id, WindowId window_id) {
  Browser* browser = FindBrowser(id);
  if (!browser)
    return;
  browser->window = window_id;
  Window& window = windows_[window_id];
  window.browser = id;
  if (!launched_) {
    if (!Launch(*browser, window)) {
      Post([this] {
        if (observer_)
          observer_->OnEngineLost("Chromium could not be started.");
      });
    }
    return;
  }
  FitWindow(*browser, window);
}

void ChromiumEngine::FocusBrowser(BrowserId id) {
  // Chromium gives a new window's page the focus itself.
}

void ChromiumEngine::LoadUrl(BrowserId id,
                             FrameId frame,
                             const std::string& url) {
  Browser* browser = FindBrowser(id);
  if (!browser || browser->gone)
    return;
  std::string frame_name = browser->target;
  std::string session = browser->session;
  if (frame != kMainFrameId) {
    frame_name.clear();
    for (const auto& [name, known] : browser->frames) {
      if (known.id == frame) {
        frame_name = name;
        session = known.session;
      }
    }
    if (frame_name.empty())
      return;
    browser->frame_pages[frame_name].url = url;
    // A frame of another site is a page of its own to Chromium, with a
    // session of its own.
    const std::string own_session = SessionOfTarget(frame_name);
    if (!own_session.empty())
      session = own_session;
  }
  if (session.empty() || (frame == kMainFrameId && browser->bootstrapping)) {
    // Not attached yet, or not hearing the page's events yet: the address
    // loads once the engine does.
    if (frame == kMainFrameId)
      browser->url = url;
    return;
  }
  Send("Page.navigate", {{"url", url}, {"frameId", frame_name}}, session,
       [this, id, frame, url](const Json& result, const Json* error) {
         // An address Chromium refuses outright starts no load at all.
         if (!error || !observer_)
           return;
         Browser* browser = FindBrowser(id);
         if (browser && !browser->gone)
           observer_->OnAddressRefused(id, frame, url);
       });
}

void ChromiumEngine::RunBeforeUnload(BrowserId id) {
  Browser* browser = FindBrowser(id);
  if (!browser || browser->gone || browser->session.empty()) {
    Post([this, id] {
      if (observer_)
        observer_->OnBeforeUnloadDone(id, true);
    });
    return;
  }
  browser->unload_pending = true;
  // Chromium asks the page and, when it agrees, closes it: the page's
  // target going answers the question.
  Send("Page.close", Json::object(), browser->session);
}

void ChromiumEngine::DestroyBrowser(BrowserId id) {
  Browser* browser = FindBrowser(id);
  if (!browser)
    return;
  browser->destroyed = true;
  if (browser->gone || browser->target.empty()) {
    browsers_.erase(id);
    return;
  }
  Send("Target.closeTarget", {{"targetId", browser->target}});
}

// --------------------------------------------------------------- Downloads

void ChromiumEngine::ContinueDownload(DownloadId download,
                                      const std::string& path,
                                      bool show_dialog) {
  // Chromium has asked the user where it goes (HoldsDownloads).
}

void ChromiumEngine::CancelDownload(DownloadId download) {
  auto it = downloads_.find(download);
  if (it == downloads_.end())
    return;
  Send("Browser.cancelDownload", {{"guid", it->second.guid}});
}

void ChromiumEngine::PauseDownload(DownloadId download) {
  // The protocol has no pause; the user pauses in Chromium's own list.
}

void ChromiumEngine::ResumeDownload(DownloadId download) {}

// ------------------------------------------------------------- The browser

bool ChromiumEngine::Launch(Browser& browser, const Window& window) {
  launched_ = true;
  std::vector<std::string> arguments = {
      "--remote-debugging-pipe",
      "--user-data-dir=" + profile_->path(),
      "--no-first-run",
      "--no-default-browser-check",
      // Desktops group the windows under the program's menu entry.
      "--class=varnholt",
  };
  const cef_engine::WindowParams& params = window.params;
  // Chromium's bounds of an application window with the system's frame
  // are those of its page.
  if (!params.use_default_size && params.width > 0 && params.height > 0) {
    arguments.push_back("--window-size=" + std::to_string(params.width) + "," +
                        std::to_string(params.height));
  }
  if (params.kind == cef_engine::WindowKind::kNative &&
      !params.use_default_position) {
    arguments.push_back("--window-position=" + std::to_string(params.x) + "," +
                        std::to_string(params.y));
  }
  arguments.insert(arguments.end(), passed_switches_.begin(),
                   passed_switches_.end());
  arguments.push_back(std::string("--app=") + kFirstPage);

  std::string error;
  BrowserChild child =
      StartBrowser(launcher_, arguments, profile_->path(), &error);
  if (child.pid <= 0) {
    std::fprintf(stderr, "varnholt: %s\n", error.c_str());
    return false;
  }
  browser_pid_ = child.pid;
  awaited_windows_.push_back(browser.id);
  pipe_ = std::make_unique<DevToolsPipe>(child.event_fd, child.command_fd);
  pipe_->set_event_handler(
      [this](const std::string& method, const Json& params,
             const std::string& session) { OnEvent(method, params, session); });
  pipe_->set_closed_handler(
      [this](const std::string& why) { OnPipeClosed(why); });
  Send("Target.setDiscoverTargets", {{"discover", true}});
  // New pages wait for the engine before they load anything, so that it
  // hears how their first load ends.
  Send("Target.setAutoAttach", {{"autoAttach", true},
                                {"waitForDebuggerOnStart", true},
                                {"flatten", true}});
  Send("Browser.setDownloadBehavior",
       {{"behavior", "default"}, {"eventsEnabled", true}});
  return true;
}

void ChromiumEngine::OpenAppWindow(BrowserId id, const std::string& url) {
  // A second start on the same profile hands its window to the running
  // browser and ends.
  std::string error;
  BrowserChild child = StartBrowser(launcher_,
                                    {"--user-data-dir=" + profile_->path(),
                                     std::string("--app=") + kFirstPage},
                                    profile_->path(), &error);
  if (child.pid <= 0) {
    std::fprintf(stderr, "varnholt: %s\n", error.c_str());
    return;
  }
  close(child.command_fd);
  close(child.event_fd);
  const pid_t pid = child.pid;
  Post([pid] { WaitForExit(pid, std::chrono::seconds(10)); });
}

void ChromiumEngine::OnPipeClosed(const std::string& why) {
  if (shutting_down_)
    return;
  int status = WaitForExit(browser_pid_, std::chrono::seconds(5));
  if (status != -1)
    browser_pid_ = -1;
  bool open = false;
  for (const auto& [id, browser] : browsers_) {
    if (!browser.gone && !browser.destroyed)
      open = true;
  }
  // Chromium ends by itself when its last window has closed; anything else
  // is the browser lost under the program.
  if (!open && first_target_seen_)
    return;
  std::string message = "Chromium ";
  message += status == -1 ? std::string("closed its connection (") + why + ")"
                          : DescribeExit(status);
  message += first_target_seen_ ? "; its windows are gone."
                                : " before it showed a window.";
  for (auto& [id, browser] : browsers_)
    browser.gone = true;
  Post([this, message] {
    if (observer_)
      observer_->OnEngineLost(message);
  });
}

void ChromiumEngine::Trace(const char* direction,
                           const std::string& method,
                           const Json& params,
                           const std::string& session) {
  static const auto start = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::fprintf(stderr, "varnholt: %10.3f ms %s %s %s %s\n",
               elapsed.count() / 1000.0, direction, session.c_str(),
               method.c_str(), params.dump().substr(0, 2000).c_str());
}

void ChromiumEngine::Send(const std::string& method,
                          const Json& params,
                          const std::string& session,
                          DevToolsPipe::ReplyHandler reply) {
  if (trace_)
    Trace("->", method, params, session);
  if (!pipe_)
    return;
  pipe_->Send(method, params, session,
              [this, method, reply = std::move(reply)](const Json& result,
                                                       const Json* error) {
                if (trace_)
                  Trace("<=", method, error ? *error : result, "");
                // A Chromium too old for the engine says so once for each
                // command it lacks.
                if (error && error->value("code", 0) == -32601 &&
                    missing_methods_.insert(method).second) {
                  std::fprintf(stderr,
                               "varnholt: this Chromium does not know the "
                               "command %s; it may be too old for varnholt "
                               "(update the package %s).\n",
                               method.c_str(), kBrowserPackage);
                }
                if (reply)
                  reply(result, error);
              });
}

// ------------------------------------------------------------------ Events

void ChromiumEngine::OnEvent(const std::string& method,
                             const Json& params,
                             const std::string& session) {
  if (trace_)
    Trace("<-", method, params, session);
  if (method == "Target.targetCreated") {
    OnTargetCreated(params.value("targetInfo", Json::object()));
  } else if (method == "Target.targetInfoChanged") {
    OnTargetInfoChanged(params.value("targetInfo", Json::object()));
  } else if (method == "Target.targetDestroyed") {
    OnTargetGone(Text(params, "targetId"));
  } else if (method == "Target.attachedToTarget") {
    OnAttached(session, params);
  } else if (method == "Target.detachedFromTarget") {
    session_targets_.erase(Text(params, "sessionId"));
    waiting_sessions_.erase(Text(params, "sessionId"));
  } else if (method == "Page.frameNavigated") {
    if (Browser* browser = BrowserOfSession(session))
      OnFrameNavigated(*browser, session,
                       params.value("frame", Json::object()));
  } else if (method == "Page.frameStartedLoading") {
    Browser* browser = BrowserOfSession(session);
    const std::string frame = Text(params, "frameId");
    if (!browser || browser->bootstrapping)
      return;
    const FrameId number = FrameNumber(*browser, frame, session);
    if (number == kMainFrameId && !browser->loading) {
      browser->loading = true;
      observer_->OnLoadingStateChanged(browser->id, true);
    }
    observer_->OnLoadStarted(browser->id, number);
  } else if (method == "Page.frameStoppedLoading") {
    Browser* browser = BrowserOfSession(session);
    const std::string frame = Text(params, "frameId");
    if (!browser || browser->bootstrapping)
      return;
    const FrameId number = FrameNumber(*browser, frame, session);
    observer_->OnLoadFinished(
        browser->id, number, number == kMainFrameId ? browser->http_status : 0);
    if (number == kMainFrameId && browser->loading) {
      browser->loading = false;
      observer_->OnLoadingStateChanged(browser->id, false);
    }
  } else if (method == "Page.domContentEventFired") {
    if (Browser* browser = BrowserOfSession(session))
      CaptionDataDocument(*browser);
  } else if (method == "Page.frameDetached") {
    if (Browser* browser = BrowserOfSession(session)) {
      if (Text(params, "reason") != "swap")
        browser->frames.erase(Text(params, "frameId"));
    }
  } else if (method == "Page.javascriptDialogOpening") {
    if (Browser* browser = BrowserOfSession(session))
      browser->leave_question = Text(params, "type") == "beforeunload";
  } else if (method == "Page.javascriptDialogClosed") {
    Browser* browser = BrowserOfSession(session);
    if (!browser || !browser->leave_question)
      return;
    browser->leave_question = false;
    // The user chose to stay; a page that may go closes instead.
    if (!params.value("result", false) && browser->unload_pending) {
      browser->unload_pending = false;
      observer_->OnBeforeUnloadDone(browser->id, false);
    }
  } else if (method == "Network.requestWillBeSent") {
    if (Text(params, "type") != "Document")
      return;
    Browser* browser = BrowserOfSession(session);
    if (!browser)
      return;
    Request& request = requests_[Text(params, "requestId")];
    request.browser = browser->id;
    request.session = session;
    request.frame = Text(params, "frameId");
    request.url = Text(params.value("request", Json::object()), "url");
  } else if (method == "Network.responseReceived") {
    if (Text(params, "type") != "Document")
      return;
    Browser* browser = BrowserOfSession(session);
    if (browser && Text(params, "frameId") == browser->target) {
      browser->http_status =
          params.value("response", Json::object()).value("status", 0);
    }
  } else if (method == "Network.loadingFinished") {
    requests_.erase(Text(params, "requestId"));
  } else if (method == "Network.loadingFailed") {
    OnLoadingFailed(session, params);
  } else if (method == "Browser.downloadWillBegin") {
    OnDownloadWillBegin(params);
  } else if (method == "Browser.downloadProgress") {
    OnDownloadProgress(params);
  }
}

void ChromiumEngine::OnTargetCreated(const Json& info) {
  const std::string type = Text(info, "type");
  if (type == "other" && Text(info, "url").compare(0, 10, "devtools:/") == 0) {
    // Developer tools opened by their key: not for the application's users.
    Send("Target.closeTarget", {{"targetId", Text(info, "targetId")}});
    return;
  }
  if (type != "page")
    return;
  const std::string target = Text(info, "targetId");
  if (target.empty() || BrowserOfTarget(target))
    return;
  const std::string url = Text(info, "url");
  if (url == kFirstPage && !awaited_windows_.empty()) {
    // The application window opened for a browser of the core.
    Browser* browser = FindBrowser(awaited_windows_.front());
    awaited_windows_.pop_front();
    first_target_seen_ = true;
    if (!browser)
      return;
    browser->target = target;
    browser->bootstrapping = true;
    browser->session = SessionOfTarget(target);
    if (!browser->session.empty()) {
      PrepareSession(browser->session,
                     waiting_sessions_.erase(browser->session) > 0);
    }
    // The first window was there before the engine asked to be attached
    // to new pages.
    if (browser->session.empty() && !info.value("attached", false))
      Send("Target.attachToTarget", {{"targetId", target}, {"flatten", true}});
    return;
  }
  Browser* opener = BrowserOfTarget(Text(info, "openerId"));
  if (opener && !opener->gone && !opener->destroyed) {
    // The page asked for a popup and Chromium has made it: the core decides
    // whether it stays.
    offered_popup_ = target;
    const BrowserId popup = observer_->OnPopupRequested(
        opener->id, url, std::u16string(), true, cef_engine::PopupFeatures());
    offered_popup_.clear();
    Browser* browser = popup ? FindBrowser(popup) : nullptr;
    if (!browser) {
      Send("Target.closeTarget", {{"targetId", target}});
      return;
    }
    // Attached before its creation was reported: it waits for the engine.
    // Otherwise the automatic attachment comes next, with the popup
    // waiting: a second session of the engine's own would let it run
    // before the engine has set it up.
    if (!browser->session.empty()) {
      PrepareSession(browser->session,
                     waiting_sessions_.erase(browser->session) > 0);
    }
    return;
  }
  // A tab or browser window of the browser's own that a key or menu entry
  // opened: the application's windows are no browser's, so it goes at
  // once. A link the user opened in one (a middle click, "Open link in new
  // tab") comes with its address, which an application window then shows;
  // a new tab or window (Ctrl+T, Ctrl+N) with the browser's own page.
  Send("Target.closeTarget", {{"targetId", target}});
  if (!IsWebAddress(url))
    return;
  if (Browser* host = LatestOpenBrowser(/*attached=*/true)) {
    Send("Runtime.evaluate",
         {{"expression", "void window.open(" + Json(url).dump() +
                             ", '_blank', 'popup,noopener')"},
          {"userGesture", true}},
         host->session);
  }
}

void ChromiumEngine::OnTargetInfoChanged(const Json& info) {
  Browser* browser = BrowserOfTarget(Text(info, "targetId"));
  if (!browser || browser->gone)
    return;
  const std::u16string title = platform_base::Utf8ToUtf16(Text(info, "title"));
  if (title == browser->title)
    return;
  browser->title = title;
  observer_->OnTitleChanged(browser->id, title);
}

void ChromiumEngine::OnTargetGone(const std::string& target) {
  Browser* browser = BrowserOfTarget(target);
  if (!browser || browser->gone)
    return;
  browser->gone = true;
  const BrowserId id = browser->id;
  if (browser->destroyed) {
    browsers_.erase(id);
    return;
  }
  if (browser->unload_pending) {
    browser->unload_pending = false;
    observer_->OnBeforeUnloadDone(id, true);
  } else {
    observer_->OnBrowserClosed(id);
  }
}

void ChromiumEngine::OnAttached(const std::string& parent_session,
                                const Json& params) {
  const std::string session = Text(params, "sessionId");
  const Json info = params.value("targetInfo", Json::object());
  const std::string target = Text(info, "targetId");
  const std::string type = Text(info, "type");
  const bool waiting = params.value("waitingForDebugger", false);
  if (type == "page") {
    if (!session_targets_.count(session))
      session_targets_[session] = target;
    Browser* browser = BrowserOfTarget(target);
    if (!browser) {
      // Its creation is reported next, and it waits until then.
      if (waiting)
        waiting_sessions_.insert(session);
      return;
    }
    if (!browser->session.empty() && browser->session != session) {
      // Attached twice (asked for and automatic): one session is enough.
      Send("Target.detachFromTarget", {{"sessionId", session}});
      return;
    }
    browser->session = session;
    PrepareSession(session, waiting);
    return;
  }
  if (type == "iframe") {
    // A frame of another site: its page's, with a session of its own.
    Browser* browser = BrowserOfSession(parent_session);
    if (!browser) {
      if (waiting)
        Send("Runtime.runIfWaitingForDebugger", Json::object(), session);
      return;
    }
    session_targets_[session] = target;
    session_browsers_[session] = browser->id;
    FrameNumber(*browser, target, parent_session);
    PrepareSession(session, waiting);
    return;
  }
  // Workers and the like: nothing of the engine's.
  if (waiting)
    Send("Runtime.runIfWaitingForDebugger", Json::object(), session);
  Send("Target.detachFromTarget", {{"sessionId", session}});
}

void ChromiumEngine::PrepareSession(const std::string& session, bool waiting) {
  Browser* browser = BrowserOfSession(session);
  DevToolsPipe::ReplyHandler enabled;
  if (browser && browser->session == session && browser->bootstrapping) {
    // The page's events come only once Page.enable is answered, which a
    // busy renderer may take a while to do: the application's address is
    // loaded then, or its load would go unheard.
    enabled = [this, id = browser->id, session](const Json&, const Json*) {
      LoadFirstAddress(id, session);
    };
  }
  Send("Page.enable", Json::object(), session, std::move(enabled));
  Send("Page.addScriptToEvaluateOnNewDocument",
       {{"source", kWindowsStayApplicationWindows}}, session);
  // Document requests only matter, and their bodies never: the protocol's
  // buffers stay small.
  Send("Network.enable",
       {{"maxTotalBufferSize", 1 << 16}, {"maxResourceBufferSize", 1 << 14}},
       session);
  Send("Target.setAutoAttach",
       {{"autoAttach", true},
        {"waitForDebuggerOnStart", true},
        {"flatten", true}},
       session);
  if (waiting)
    Send("Runtime.runIfWaitingForDebugger", Json::object(), session);
}

void ChromiumEngine::LoadFirstAddress(BrowserId id,
                                      const std::string& session) {
  Browser* browser = FindBrowser(id);
  if (!browser || browser->gone || browser->session != session ||
      !browser->bootstrapping) {
    return;
  }
  // The application's address, now that the engine hears its load.
  browser->bootstrapping = false;
  const std::string url = std::move(browser->url);
  browser->url.clear();
  if (url.empty())
    return;
  LoadUrl(id, kMainFrameId, url);
  browser->reset_history = true;
}

void ChromiumEngine::OnFrameNavigated(Browser& browser,
                                      const std::string& session,
                                      const Json& frame) {
  const std::string name = Text(frame, "id");
  const FrameId number = FrameNumber(browser, name, session);
  const std::string url = Text(frame, "url");
  if (number != kMainFrameId) {
    auto asked = browser.frame_pages.find(name);
    if (asked == browser.frame_pages.end())
      return;
    if (url == asked->second.url || asked->second.again ||
        Text(frame, "unreachableUrl").empty()) {
      browser.frame_pages.erase(asked);
      return;
    }
    // Chromium's own error page for the load that failed committed after
    // the core asked for its page there: asked for once more, it replaces
    // Chromium's.
    const std::string wanted = asked->second.url;
    LoadUrl(browser.id, number, wanted);
    if (auto again = browser.frame_pages.find(name);
        again != browser.frame_pages.end()) {
      again->second.again = true;
    }
    return;
  }
  // Chromium's own error page stands in for the address that failed.
  const std::string unreachable = Text(frame, "unreachableUrl");
  const std::string address = unreachable.empty() ? url : unreachable;
  if (address == kFirstPage)
    return;
  if (browser.reset_history) {
    // The blank first page is no page to go back to.
    browser.reset_history = false;
    Send("Page.resetNavigationHistory", Json::object(), session);
  }
  if (address == browser.address)
    return;
  browser.address = address;
  browser.caption.clear();
  observer_->OnAddressChanged(browser.id, address);
}

void ChromiumEngine::OnLoadingFailed(const std::string& session,
                                     const Json& params) {
  auto it = requests_.find(Text(params, "requestId"));
  if (it == requests_.end())
    return;
  const Request request = it->second;
  requests_.erase(it);
  Browser* browser = FindBrowser(request.browser);
  if (!browser || browser->gone)
    return;
  const std::string error_text = Text(params, "errorText");
  // A server's sign-in question ends its first request so in the protocol,
  // while Chromium asks the user and then loads the page (or, cancelled,
  // the server's own answer): no failed load.
  if (error_text == "net::ERR_INVALID_AUTH_CREDENTIALS")
    return;
  const int code = params.value("canceled", false)
                       ? cef_internal::kNetErrorAborted.code
                       : NetErrorCode(error_text);
  const FrameId frame = FrameNumber(*browser, request.frame, request.session);
  observer_->OnLoadFailed(browser->id, frame, code, ErrorText(error_text),
                          request.url);
}

void ChromiumEngine::OnDownloadWillBegin(const Json& params) {
  Browser* browser = BrowserOfFrame(Text(params, "frameId"));
  if (!browser)
    browser = LatestOpenBrowser(/*attached=*/false);
  if (!browser)
    return;
  const DownloadId id = next_download_++;
  Download& download = downloads_[id];
  download.guid = Text(params, "guid");
  download.browser = browser->id;
  download.info.url = Text(params, "url");
  download.info.suggested_name =
      platform_base::Utf8ToUtf16(Text(params, "suggestedFilename"));
  download_ids_[download.guid] = id;
  observer_->OnDownloadRequested(browser->id, id, download.info);
}

void ChromiumEngine::OnDownloadProgress(const Json& params) {
  auto found = download_ids_.find(Text(params, "guid"));
  if (found == download_ids_.end())
    return;
  const DownloadId id = found->second;
  auto it = downloads_.find(id);
  if (it == downloads_.end())
    return;
  Download& download = it->second;
  download.info.received_bytes = params.value("receivedBytes", int64_t{0});
  download.info.total_bytes = params.value("totalBytes", int64_t{-1});
  const std::string state = Text(params, "state");
  const std::string path = Text(params, "filePath");
  if (!path.empty())
    download.info.full_path = path;
  bool finished = true;
  if (state == "completed")
    download.info.state = cef_engine::DownloadInfo::State::kComplete;
  else if (state == "canceled")
    download.info.state = cef_engine::DownloadInfo::State::kCanceled;
  else
    finished = false;
  const BrowserId browser = download.browser;
  const cef_engine::DownloadInfo info = download.info;
  if (finished) {
    download_ids_.erase(found);
    downloads_.erase(it);
  }
  observer_->OnDownloadUpdated(browser, id, info);
}

void ChromiumEngine::FitWindow(Browser& browser, const Window& window) {
  if (window.params.kind != cef_engine::WindowKind::kViews ||
      browser.target.empty() || window.params.width <= 0 ||
      window.params.height <= 0) {
    return;
  }
  const int width = window.params.width;
  const int height = window.params.height;
  Send("Browser.getWindowForTarget", {{"targetId", browser.target}},
       std::string(),
       [this, width, height](const Json& result, const Json* error) {
         if (error)
           return;
         Send("Browser.setWindowBounds",
              {{"windowId", result.value("windowId", 0)},
               {"bounds", {{"width", width}, {"height", height}}}});
       });
}

// ----------------------------------------------------------------- Lookups

ChromiumEngine::Browser* ChromiumEngine::FindBrowser(BrowserId id) {
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : &it->second;
}

ChromiumEngine::Browser* ChromiumEngine::LatestOpenBrowser(bool attached) {
  Browser* latest = nullptr;
  for (auto& [id, browser] : browsers_) {
    if (!browser.gone && !browser.destroyed &&
        (!attached || !browser.session.empty())) {
      latest = &browser;
    }
  }
  return latest;
}

std::string ChromiumEngine::SessionOfTarget(const std::string& target) const {
  for (const auto& [session, known] : session_targets_) {
    if (known == target)
      return session;
  }
  return std::string();
}

ChromiumEngine::Browser* ChromiumEngine::BrowserOfTarget(
    const std::string& target) {
  if (target.empty())
    return nullptr;
  for (auto& [id, browser] : browsers_) {
    if (browser.target == target)
      return &browser;
  }
  return nullptr;
}

ChromiumEngine::Browser* ChromiumEngine::BrowserOfSession(
    const std::string& session) {
  if (session.empty())
    return nullptr;
  auto own = session_browsers_.find(session);
  if (own != session_browsers_.end())
    return FindBrowser(own->second);
  auto it = session_targets_.find(session);
  return it == session_targets_.end() ? nullptr : BrowserOfTarget(it->second);
}

ChromiumEngine::Browser* ChromiumEngine::BrowserOfFrame(
    const std::string& frame,
    FrameId* number) {
  for (auto& [id, browser] : browsers_) {
    if (browser.target == frame) {
      if (number)
        *number = kMainFrameId;
      return &browser;
    }
    auto it = browser.frames.find(frame);
    if (it != browser.frames.end()) {
      if (number)
        *number = it->second.id;
      return &browser;
    }
  }
  return nullptr;
}

FrameId ChromiumEngine::FrameNumber(Browser& browser,
                                    const std::string& frame,
                                    const std::string& session) {
  if (frame.empty() || frame == browser.target)
    return kMainFrameId;
  auto it = browser.frames.find(frame);
  if (it != browser.frames.end())
    return it->second.id;
  Frame& made = browser.frames[frame];
  made.id = browser.next_frame++;
  made.session = session;
  return made.id;
}

}  // namespace chromium_engine

namespace cef_engine {

std::unique_ptr<Engine> CreateEngine() {
  return std::make_unique<chromium_engine::ChromiumEngine>();
}

bool StartsHelperProcesses() {
  return false;
}

// Chromium scales its windows with the display itself.
void EnableHighDpiSupport() {}

}  // namespace cef_engine
