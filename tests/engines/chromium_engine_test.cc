// The Chromium engine against a stand-in browser: a small Python program
// that the test puts first on PATH as "chromium". It speaks the protocol on
// fds 3 and 4 as Chromium does, answers each command by a scenario of the
// test's own (events to send, an error to answer, a way to end) and writes
// down every command it got, so that the test can hold the commands the
// engine sent against what the observer heard.
//
// Every run is bounded: the message loop runs under a watchdog task, and
// the stand-in ends at Browser.close or when its command pipe closes. The
// commands are read back after Shutdown, which waits for the stand-in to
// end, so that its record is complete.

#include "platform/engines/chromium/chromium_engine.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/utf.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using cef_engine::BrowserId;
using cef_engine::DownloadId;
using cef_engine::DownloadInfo;
using cef_engine::FrameId;
using chromium_engine::ChromiumEngine;
using chromium_engine::Json;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::UnorderedElementsAre;

namespace fs = std::filesystem;

constexpr char kFirstPage[] = "data:text/html,%3Ctitle%3Evarnholt%3C/title%3E";
constexpr char kAppUrl[] = "https://app.example.test/inbox";

// The first page's target and the engine's session on it.
constexpr char kPage[] = "PAGE-1";
constexpr char kSession[] = "SESSION-1";

// The stand-in. Rules are tried in order; the first unspent one whose
// method (and session, and params given in "where") match answers the
// command: with "result" or "error" (or no reply at all when "silent"),
// then the actions of "then". A rule is spent once used unless "always".
// Commands no rule answers get an empty result; Browser.close also ends it.
constexpr char kFakeBrowser[] = R"py(
import json, os, signal, sys

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "scenario.json")) as f:
    rules = json.load(f)
record = open(os.path.join(HERE, "received.jsonl"), "a")

def note(entry):
    record.write(json.dumps(entry) + "\n")
    record.flush()

def write(data):
    while data:
        data = data[os.write(4, data):]

def send(message):
    write(json.dumps(message).encode() + b"\0")

def matches(rule, command):
    if rule["on"] != command.get("method"):
        return False
    if "session" in rule and rule["session"] != command.get("sessionId", ""):
        return False
    params = command.get("params", {})
    return all(params.get(k) == v for k, v in rule.get("where", {}).items())

def end(code):
    note({"exit": code})
    os._exit(code)

def act(action):
    kind = action.get("do", "event")
    if kind == "event":
        message = {"method": action["method"], "params": action.get("params", {})}
        if action.get("sessionId"):
            message["sessionId"] = action["sessionId"]
        send(message)
    elif kind == "cut":
        write(action["bytes"].encode())
    elif kind == "exit":
        end(action["code"])
    elif kind == "kill":
        note({"exit": -9})
        os.kill(os.getpid(), signal.SIGKILL)

note({"argv": sys.argv[1:], "pid": os.getpid()})
buffer = b""
while True:
    chunk = os.read(3, 65536)
    if not chunk:
        end(0)
    buffer += chunk
    while b"\0" in buffer:
        text, buffer = buffer.split(b"\0", 1)
        command = json.loads(text)
        note(command)
        rule = next((r for r in rules
                     if not r.get("spent") and matches(r, command)), None)
        if rule is not None and not rule.get("always"):
            rule["spent"] = True
        if rule is None and command.get("method") == "Browser.close":
            rule = {"then": [{"do": "exit", "code": 0}]}
        rule = rule or {}
        reply = {"id": command["id"]}
        if command.get("sessionId"):
            reply["sessionId"] = command["sessionId"]
        if "error" in rule:
            reply["error"] = rule["error"]
        else:
            reply["result"] = rule.get("result", {})
        if not rule.get("silent"):
            send(reply)
        for action in rule.get("then", []):
            act(action)
)py";

Json Event(const std::string& method,
           Json params,
           const std::string& session = std::string()) {
  Json event = {{"method", method}, {"params", std::move(params)}};
  if (!session.empty())
    event["sessionId"] = session;
  return event;
}

// A title the page reports last: once the observer has it, every event
// sent before it has been handled.
Json Marker() {
  return Event(
      "Target.targetInfoChanged",
      {{"targetInfo",
        {{"targetId", kPage}, {"type", "page"}, {"title", "marker"}}}});
}

// Chromium's start on the first page, attached on the engine's request,
// and the application's address loading there; |after_navigate| follows
// the address's commit. |first| are tried before these.
Json Scenario(std::vector<Json> after_navigate, std::vector<Json> first = {}) {
  Json rules = Json::array();
  for (Json& rule : first)
    rules.push_back(std::move(rule));
  rules.push_back({{"on", "Target.setDiscoverTargets"},
                   {"then", Json::array({Event("Target.targetCreated",
                                               {{"targetInfo",
                                                 {{"targetId", kPage},
                                                  {"type", "page"},
                                                  {"url", kFirstPage},
                                                  {"attached", false}}}})})}});
  rules.push_back(
      {{"on", "Target.attachToTarget"},
       {"where", {{"targetId", kPage}}},
       {"result", {{"sessionId", kSession}}},
       {"then",
        Json::array({Event(
            "Target.attachedToTarget",
            {{"sessionId", kSession},
             {"targetInfo",
              {{"targetId", kPage}, {"type", "page"}, {"url", kFirstPage}}},
             {"waitingForDebugger", false}})})}});
  Json navigated = Json::array(
      {Event("Page.frameNavigated",
             {{"frame", {{"id", kPage}, {"url", kAppUrl}}}}, kSession)});
  for (Json& action : after_navigate)
    navigated.push_back(std::move(action));
  rules.push_back({{"on", "Page.navigate"},
                   {"session", kSession},
                   {"then", std::move(navigated)}});
  return rules;
}

std::string Utf8(const std::u16string& text) {
  return platform_base::Utf16ToUtf8(text);
}

const char* StateName(DownloadInfo::State state) {
  switch (state) {
    case DownloadInfo::State::kInProgress:
      return "in progress";
    case DownloadInfo::State::kComplete:
      return "complete";
    case DownloadInfo::State::kCanceled:
      return "canceled";
  }
  return "?";
}

// Writes down every report, one line each.
class RecordingObserver : public cef_engine::EngineObserver {
 public:
  std::vector<std::string> reports;
  std::vector<std::string> lost;
  // What each load start named, in order.
  std::vector<FrameId> started;
  // The answer to a popup; refused unless set.
  std::function<BrowserId(BrowserId opener, const std::string& url)> on_popup;

  bool Has(const std::string& report) const {
    return std::find(reports.begin(), reports.end(), report) != reports.end();
  }
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& report : reports) {
      if (report.compare(0, prefix.size(), prefix) == 0)
        found.push_back(report);
    }
    return found;
  }

  void OnWindowCloseRequested(cef_engine::WindowId window) override {
    Add("window close requested " + std::to_string(window));
  }
  void OnBrowserCloseRequested(BrowserId browser) override {
    Add("close requested " + std::to_string(browser));
  }
  void OnBeforeUnloadDone(BrowserId browser, bool proceed) override {
    Add("before unload " + std::to_string(browser) +
        (proceed ? " proceed" : " stay"));
  }
  void OnTitleChanged(BrowserId browser, const std::u16string& title) override {
    Add("title " + std::to_string(browser) + " " + Utf8(title));
  }
  void OnAddressChanged(BrowserId browser, const std::string& url) override {
    Add("address " + std::to_string(browser) + " " + url);
  }
  void OnLoadingStateChanged(BrowserId browser, bool loading) override {}
  void OnLoadStarted(BrowserId browser, FrameId frame) override {
    started.push_back(frame);
  }
  void OnLoadFinished(BrowserId browser,
                      FrameId frame,
                      int http_status) override {}
  void OnLoadFailed(BrowserId browser,
                    FrameId frame,
                    int error_code,
                    const std::u16string& error_text,
                    const std::string& failed_url) override {
    Add("load failed " + std::to_string(browser) + " frame " +
        std::to_string(frame) + " " + std::to_string(error_code) + " " +
        Utf8(error_text) + " " + failed_url);
  }
  BrowserId OnPopupRequested(
      BrowserId opener,
      const std::string& url,
      const std::u16string& frame_name,
      bool user_gesture,
      const cef_engine::PopupFeatures& features) override {
    Add("popup " + std::to_string(opener) + " " + url);
    return on_popup ? on_popup(opener, url) : 0;
  }
  void OnDownloadRequested(BrowserId browser,
                           DownloadId download,
                           const DownloadInfo& info) override {
    Add("download " + std::to_string(browser) + " #" +
        std::to_string(download) + " " + info.url + " " +
        Utf8(info.suggested_name));
  }
  void OnDownloadUpdated(BrowserId browser,
                         DownloadId download,
                         const DownloadInfo& info) override {
    Add("download update " + std::to_string(browser) + " #" +
        std::to_string(download) + " " + StateName(info.state) + " " +
        std::to_string(info.received_bytes) + "/" +
        std::to_string(info.total_bytes) + " " + info.full_path);
  }
  void OnBrowserClosed(BrowserId browser) override {
    Add("closed " + std::to_string(browser));
  }
  void OnQuestionAnswered(cef_engine::QuestionId question,
                          bool accepted) override {
    Add("answered " + std::to_string(question));
  }
  void OnDocumentShown(BrowserId browser) override {
    Add("shown " + std::to_string(browser));
  }
  BrowserId OnLoadHandedOff(BrowserId browser) override { return browser; }
  bool OnFullScreenRequested(BrowserId browser) override { return true; }
  void OnAddressRefused(BrowserId browser,
                        FrameId frame,
                        const std::string& url) override {
    Add("refused " + std::to_string(browser) + " " + url);
  }
  void OnEngineLost(const std::string& why) override {
    lost.push_back(why);
    Add("lost");
  }

 private:
  void Add(std::string report) { reports.push_back(std::move(report)); }
};

class ChromiumEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "varnholt-chromium-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = pattern;
    for (const char* folder : {"bin", "home", "cache", "runtime", "config"})
      fs::create_directory(root_ / folder);
    Set("HOME", (root_ / "home").string());
    Set("XDG_CACHE_HOME", (root_ / "cache").string());
    Set("XDG_RUNTIME_DIR", (root_ / "runtime").string());
    Set("XDG_CONFIG_HOME", (root_ / "config").string());
    Set("PATH", (root_ / "bin").string() + ":" + Original("PATH"));
    Unset("VARNHOLT_TRACE_PROTOCOL");
    // The stand-in needs no display, but the engine asks for one before it
    // starts a browser: a Wayland display it takes on trust.
    Unset("DISPLAY");
    Set("WAYLAND_DISPLAY", "wayland-stand-in");
  }

  void TearDown() override {
    engine_.Shutdown();
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string Original(const std::string& name) {
    auto it = saved_.find(name);
    if (it != saved_.end())
      return it->second.value_or(std::string());
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
  }
  void Keep(const std::string& name) {
    if (saved_.count(name))
      return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  void Set(const std::string& name, const std::string& value) {
    Keep(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Keep(name);
    unsetenv(name.c_str());
  }

  // Puts the stand-in with |rules| first on PATH.
  void WriteFake(const Json& rules) {
    const fs::path bin = root_ / "bin";
    // The system's interpreter starts fastest; any python3 on PATH will do.
    const std::string interpreter = access("/usr/bin/python3", X_OK) == 0
                                        ? "/usr/bin/python3"
                                        : "/usr/bin/env python3";
    std::ofstream(bin / "chromium") << "#!" << interpreter << "\n"
                                    << kFakeBrowser;
    fs::permissions(bin / "chromium", fs::perms::owner_all);
    std::ofstream(bin / "scenario.json") << rules.dump();
  }

  // Starts the engine and its first window's browser on the application's
  // address, as the core does.
  void Start() {
    cef_engine::InitParams params;
    params.argv = {"varnholt"};
    // The tests may run as root, where the sandbox would refuse to run.
    params.no_sandbox = true;
    ASSERT_EQ(engine_.Initialize(params, &observer_),
              cef_engine::StartResult::kStarted);
    cef_engine::WindowParams window;
    window.kind = cef_engine::WindowKind::kViews;
    window.use_default_position = true;
    window.use_default_size = true;
    engine_.CreateWindow(1, window);
    engine_.CreateBrowser(1, kAppUrl, 0);
    engine_.AttachBrowser(1, 1);
  }

  // Runs the message loop until |done| holds (then until what is queued
  // has run), for at most a bound that only a broken engine reaches.
  void RunUntil(const std::function<bool()>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool timed_out = false;
    std::function<void()> check = [&] {
      if (done() || std::chrono::steady_clock::now() > deadline) {
        timed_out = !done();
        // After the tasks that the engine has queued meanwhile.
        engine_.PostTask([this] { engine_.QuitMessageLoop(); });
        return;
      }
      // The loop polls the pipe between tasks; a short rest keeps this
      // check from taking the processor from the stand-in.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      engine_.PostTask(check);
    };
    engine_.PostTask(check);
    engine_.RunMessageLoop();
    EXPECT_FALSE(timed_out) << "reports so far:\n"
                            << testing::PrintToString(observer_.reports);
  }
  void RunUntilReported(const std::string& report) {
    RunUntil([&] { return observer_.Has(report); });
  }

  // What the stand-in wrote down, in order: its start, every command, its
  // end. Lines still being written are left out.
  std::vector<Json> Record() const {
    std::vector<Json> entries;
    std::ifstream in(root_ / "bin" / "received.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      Json entry = Json::parse(line, nullptr, false);
      if (entry.is_object())
        entries.push_back(std::move(entry));
    }
    return entries;
  }
  // The commands the stand-in got, as "session method params".
  std::vector<Json> Commands() const {
    std::vector<Json> commands;
    for (Json& entry : Record()) {
      if (entry.contains("method"))
        commands.push_back(std::move(entry));
    }
    return commands;
  }
  // The commands of |method| (on |session| when given).
  std::vector<Json> Sent(
      const std::string& method,
      const std::optional<std::string>& session = std::nullopt) const {
    std::vector<Json> found;
    for (Json& command : Commands()) {
      if (command.value("method", "") == method &&
          (!session || command.value("sessionId", "") == *session)) {
        found.push_back(std::move(command));
      }
    }
    return found;
  }
  std::vector<std::string> Arguments() const {
    for (const Json& entry : Record()) {
      if (entry.contains("argv"))
        return entry["argv"].get<std::vector<std::string>>();
    }
    return {};
  }
  // The stand-in's process, once it has written its start.
  pid_t FakePid() const {
    for (const Json& entry : Record()) {
      if (entry.contains("pid"))
        return entry["pid"].get<pid_t>();
    }
    return -1;
  }
  // Whether the stand-in has ended and the engine has reaped it: the
  // engine has handled the end of its pipe.
  bool FakeReaped() const {
    const pid_t pid = FakePid();
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
  }
  std::string Profile() const {
    for (const std::string& argument : Arguments()) {
      if (argument.compare(0, 16, "--user-data-dir=") == 0)
        return argument.substr(16);
    }
    return std::string();
  }

  fs::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
  RecordingObserver observer_;
  ChromiumEngine engine_;
};

// ------------------------------------------------------------- Start-up

TEST_F(ChromiumEngineTest, AttachesTheFirstPageAndLoadsTheCoresAddressThere) {
  WriteFake(Scenario(
      {Event("Target.targetInfoChanged",
             {{"targetInfo",
               {{"targetId", kPage}, {"type", "page"}, {"title", "Inbox"}}}}),
       // The same title again is no change.
       Event("Target.targetInfoChanged",
             {{"targetInfo",
               {{"targetId", kPage}, {"type", "page"}, {"title", "Inbox"}}}}),
       Marker()}));
  Start();
  RunUntilReported("title 1 marker");
  EXPECT_THAT(observer_.Starting("title"),
              ElementsAre("title 1 Inbox", "title 1 marker"));
  EXPECT_THAT(observer_.Starting("address"),
              ElementsAre(std::string("address 1 ") + kAppUrl));

  const std::string profile = Profile();
  EXPECT_THAT(profile,
              testing::StartsWith(
                  (root_ / "cache" / "varnholt" / "profiles").string()));
  EXPECT_TRUE(fs::is_directory(profile));
  engine_.Shutdown();
  EXPECT_FALSE(fs::exists(profile)) << profile;

  EXPECT_THAT(Arguments(), Contains("--remote-debugging-pipe"));
  EXPECT_THAT(Arguments(), Contains(std::string("--app=") + kFirstPage));
  EXPECT_FALSE(engine_.HoldsDownloads());

  // In order: the browser's own set-up, the first page attached, its
  // session set up, the address loaded into its main frame; the end.
  std::vector<std::string> order;
  for (const Json& command : Commands()) {
    const std::string method = command["method"];
    if (method == "Target.setDiscoverTargets" ||
        method == "Target.attachToTarget" || method == "Page.navigate" ||
        method == "Network.enable" || method == "Browser.close" ||
        method == "Browser.setDownloadBehavior" ||
        method == "Target.setAutoAttach") {
      order.push_back(command.value("sessionId", "browser") + " " + method);
    }
  }
  EXPECT_THAT(
      order,
      ElementsAre("browser Target.setDiscoverTargets",
                  "browser Target.setAutoAttach",
                  "browser Browser.setDownloadBehavior",
                  "browser Target.attachToTarget", "SESSION-1 Network.enable",
                  "SESSION-1 Target.setAutoAttach", "SESSION-1 Page.navigate",
                  "browser Browser.close"));
  const std::vector<Json> attach = Sent("Target.attachToTarget");
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0]["params"],
            Json({{"targetId", kPage}, {"flatten", true}}));
  const std::vector<Json> navigate = Sent("Page.navigate");
  ASSERT_EQ(navigate.size(), 1u);
  EXPECT_EQ(navigate[0]["params"],
            Json({{"url", kAppUrl}, {"frameId", kPage}}));
  // Downloads are Chromium's own, and the engine hears of them.
  const std::vector<Json> downloads = Sent("Browser.setDownloadBehavior");
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0]["params"],
            Json({{"behavior", "default"}, {"eventsEnabled", true}}));
  // The page was not kept waiting: it was attached on request, not
  // paused at its start.
  EXPECT_THAT(Sent("Runtime.runIfWaitingForDebugger"), IsEmpty());
}

// The page's events come only once Page.enable is answered, which a busy
// renderer may do late: an address loaded before then would load unheard,
// and its failure would never reach the core.
TEST_F(ChromiumEngineTest, LoadsNothingBeforeThePageIsHeard) {
  WriteFake(Scenario({}, {Json({{"on", "Page.enable"},
                                {"session", kSession},
                                {"silent", true},
                                {"then", Json::array({Marker()})}})}));
  Start();
  RunUntilReported("title 1 marker");
  // Neither the application's address nor one the core asks for meanwhile.
  engine_.LoadUrl(1, cef_engine::kMainFrameId, "https://app.example.test/b");
  engine_.Shutdown();
  EXPECT_THAT(Sent("Page.navigate"), IsEmpty());
  EXPECT_THAT(observer_.Starting("address"), IsEmpty());
}

TEST_F(ChromiumEngineTest,
       WithoutChromiumOnPathDoesNotStartAndNamesThePackage) {
  // Neither a file that cannot run nor one that only the current folder
  // holds (PATH's empty and relative entries) counts.
  const fs::path unrunnable = root_ / "unrunnable";
  const fs::path here = root_ / "here";
  fs::create_directory(unrunnable);
  fs::create_directory(here);
  std::ofstream(unrunnable / "chromium") << "#!/bin/sh\n";
  fs::permissions(unrunnable / "chromium", fs::perms::owner_read);
  std::ofstream(here / "chromium") << "#!/bin/sh\n";
  fs::permissions(here / "chromium", fs::perms::owner_all);
  Set("PATH", (root_ / "bin").string() + ":" + unrunnable.string() + "::.");
  const fs::path was = fs::current_path();
  fs::current_path(here);

  cef_engine::InitParams params;
  params.argv = {"varnholt"};
  params.no_sandbox = true;
  testing::internal::CaptureStderr();
  const bool started = engine_.Initialize(params, &observer_) ==
                       cef_engine::StartResult::kStarted;
  const std::string said = testing::internal::GetCapturedStderr();
  fs::current_path(was);
  EXPECT_FALSE(started);
  EXPECT_THAT(said, HasSubstr("no \"chromium\" on PATH"));
  EXPECT_THAT(said, HasSubstr("apt install chromium"));
  EXPECT_THAT(observer_.reports, IsEmpty());
  // No profile was made for a browser that cannot start.
  EXPECT_FALSE(fs::exists(root_ / "cache" / "varnholt" / "profiles"));
}

TEST_F(ChromiumEngineTest, SaysOnceForEachCommandThisChromiumDoesNotKnow) {
  const Json unknown = {
      {"code", -32601},
      {"message", "'Browser.setDownloadBehavior' wasn't found"}};
  WriteFake(Scenario(
      {Marker()},
      {{{"on", "Browser.setDownloadBehavior"}, {"error", unknown}},
       // Sent for the browser and again for the page's session: said once.
       {{"on", "Target.setAutoAttach"},
        {"always", true},
        {"error",
         {{"code", -32601},
          {"message", "'Target.setAutoAttach' wasn't found"}}}}}));
  testing::internal::CaptureStderr();
  Start();
  RunUntilReported("title 1 marker");
  engine_.Shutdown();
  const std::string said = testing::internal::GetCapturedStderr();

  std::vector<std::string> lines;
  std::istringstream in(said);
  for (std::string line; std::getline(in, line);) {
    if (line.find("does not know") != std::string::npos)
      lines.push_back(line);
  }
  EXPECT_THAT(lines, UnorderedElementsAre(
                         HasSubstr("command Browser.setDownloadBehavior;"),
                         HasSubstr("command Target.setAutoAttach;")))
      << said;
  for (const std::string& line : lines)
    EXPECT_THAT(line, HasSubstr("the package chromium"));
  EXPECT_EQ(Sent("Target.setAutoAttach").size(), 2u);
  // A missing command is no lost browser: the page went on loading.
  EXPECT_THAT(observer_.lost, IsEmpty());
  EXPECT_EQ(Sent("Page.navigate").size(), 1u);
}

// ------------------------------------------------------------ Load errors

// A sub-frame of another site, with a session of its own.
constexpr char kOopFrame[] = "FRAME-OOP";
constexpr char kOopSession[] = "SESSION-OOP";

struct LoadFailureRow {
  const char* name;
  const char* session;
  const char* frame;
  const char* type;
  const char* error_text;
  bool canceled;
  // 0: not reported.
  int code;
  const char* reported_text;
};

class ChromiumEngineLoadFailureTest
    : public ChromiumEngineTest,
      public testing::WithParamInterface<LoadFailureRow> {};

const LoadFailureRow kLoadFailureRows[] = {
    {"SubFrameRefused", kSession, "FRAME-NEWS", "Document",
     "net::ERR_CONNECTION_REFUSED", false, -102, "ERR_CONNECTION_REFUSED"},
    {"SubFrameCanceled", kSession, "FRAME-NEWS", "Document", "net::ERR_ABORTED",
     true, -3, "ERR_ABORTED"},
    {"MainFrameNotResolved", kSession, kPage, "Document",
     "net::ERR_NAME_NOT_RESOLVED", false, -105, "ERR_NAME_NOT_RESOLVED"},
    {"OtherSiteFrameRefused", kOopSession, kOopFrame, "Document",
     "net::ERR_CONNECTION_REFUSED", false, -102, "ERR_CONNECTION_REFUSED"},
    // Only documents fail a frame's load; an image or script does not.
    {"ScriptRefused", kSession, "FRAME-NEWS", "Script",
     "net::ERR_CONNECTION_REFUSED", false, 0, ""},
};

TEST_P(ChromiumEngineLoadFailureTest, ReachesTheCoreInTheFrameThatFailed) {
  const LoadFailureRow& row = GetParam();
  const std::string failed_url = "https://news.example.test/today";
  // The frames as the page holds them, each seen starting to load: the
  // main frame, two sub-frames of the page's process, one of another
  // site's.
  const std::vector<std::pair<std::string, std::string>> frames = {
      {kPage, kSession},
      {"FRAME-ADS", kSession},
      {"FRAME-NEWS", kSession},
      {kOopFrame, kOopSession}};
  std::vector<Json> events = {
      Event("Target.attachedToTarget",
            {{"sessionId", kOopSession},
             {"targetInfo", {{"targetId", kOopFrame}, {"type", "iframe"}}},
             {"waitingForDebugger", true}},
            kSession)};
  for (const auto& [frame, session] : frames)
    events.push_back(
        Event("Page.frameStartedLoading", {{"frameId", frame}}, session));
  events.push_back(Event("Network.requestWillBeSent",
                         {{"requestId", "REQUEST-1"},
                          {"type", row.type},
                          {"frameId", row.frame},
                          {"request", {{"url", failed_url}}}},
                         row.session));
  events.push_back(Event("Network.loadingFailed",
                         {{"requestId", "REQUEST-1"},
                          {"type", row.type},
                          {"errorText", row.error_text},
                          {"canceled", row.canceled}},
                         row.session));
  events.push_back(Marker());
  WriteFake(Scenario(std::move(events)));
  Start();
  RunUntilReported("title 1 marker");

  // Each frame has a number of its own, the main frame 0.
  ASSERT_EQ(observer_.started.size(), frames.size());
  EXPECT_EQ(observer_.started[0], cef_engine::kMainFrameId);
  const std::set<FrameId> numbers(observer_.started.begin(),
                                  observer_.started.end());
  EXPECT_EQ(numbers.size(), frames.size());

  if (row.code == 0) {
    EXPECT_THAT(observer_.Starting("load failed"), IsEmpty());
  } else {
    size_t index = 0;
    while (frames[index].first != row.frame)
      ++index;
    EXPECT_THAT(observer_.Starting("load failed"),
                ElementsAre("load failed 1 frame " +
                            std::to_string(observer_.started[index]) + " " +
                            std::to_string(row.code) + " " + row.reported_text +
                            " " + failed_url));
  }
  engine_.Shutdown();
  // The other site's frame was let run once the engine was ready for it.
  EXPECT_EQ(Sent("Network.enable", kOopSession).size(), 1u);
  EXPECT_EQ(Sent("Runtime.runIfWaitingForDebugger", kOopSession).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ChromiumEngineLoadFailureTest,
                         testing::ValuesIn(kLoadFailureRows),
                         test_support::RowName());

// Chromium's own error page for a sub-frame's failed load may commit after
// the core has asked for its page there: the core's page is asked for once
// more, and only once.
TEST_F(ChromiumEngineTest, AsksAgainForTheCoresPageWhereChromiumsCommitsLate) {
  const std::string failed_url = "https://news.example.test/today";
  const std::string page = "data:text/html;base64,PGh0bWw+";
  auto title = [](const std::string& text) {
    return Event("Target.targetInfoChanged",
                 {{"targetInfo",
                   {{"targetId", kPage}, {"type", "page"}, {"title", text}}}});
  };
  auto chromiums_page = [&] {
    return Event("Page.frameNavigated",
                 {{"frame",
                   {{"id", "FRAME-NEWS"},
                    {"parentId", kPage},
                    {"url", "chrome-error://chromewebdata/"},
                    {"unreachableUrl", failed_url}}}},
                 kSession);
  };
  const Json where = {{"frameId", "FRAME-NEWS"}, {"url", page}};
  WriteFake(Scenario(
      {Event("Page.frameStartedLoading", {{"frameId", "FRAME-NEWS"}}, kSession),
       Marker()},
      {{{"on", "Page.navigate"},
        {"where", where},
        {"then", Json::array({chromiums_page(), title("asked once")})}},
       {{"on", "Page.navigate"},
        {"where", where},
        {"then", Json::array({chromiums_page(), title("asked twice")})}}}));
  Start();
  RunUntilReported("title 1 marker");
  ASSERT_EQ(observer_.started.size(), 1u);
  engine_.LoadUrl(1, observer_.started[0], page);
  RunUntilReported("title 1 asked twice");
  engine_.Shutdown();

  std::vector<Json> asked;
  for (const Json& command : Sent("Page.navigate", kSession)) {
    if (command["params"].value("frameId", "") == "FRAME-NEWS")
      asked.push_back(command["params"]);
  }
  EXPECT_THAT(asked, ElementsAre(where, where));
}

// ----------------------------------------------------------------- Popups

constexpr char kPopup[] = "PAGE-POPUP";
constexpr char kPopupSession[] = "SESSION-POPUP";
constexpr char kPopupUrl[] = "https://app.example.test/compose";

struct PopupRow {
  const char* name;
  bool accepted;
  // Chromium attaches the engine to a new page (it asked for that) and
  // reports the page's creation, in either order.
  bool attached_first;
};

class ChromiumEnginePopupTest : public ChromiumEngineTest {
 protected:
  // The page asks for a popup once the application's address has
  // committed; the core answers as |row| says.
  void CheckPopup(const PopupRow& row);
};

class ChromiumEnginePopupTableTest
    : public ChromiumEnginePopupTest,
      public testing::WithParamInterface<PopupRow> {};

const PopupRow kPopupRows[] = {
    {"RefusedCreatedFirst", false, false},
    {"RefusedAttachedFirst", false, true},
    {"AcceptedCreatedFirst", true, false},
};

TEST_P(ChromiumEnginePopupTableTest, IsOfferedToTheCoreAndClosedWhenRefused) {
  CheckPopup(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ChromiumEnginePopupTableTest,
                         testing::ValuesIn(kPopupRows),
                         test_support::RowName());

// An accepted popup whose automatic attachment came before its creation
// is bound to that session, which is set up and its page let run: it was
// once left paused before its first load.
TEST_F(ChromiumEnginePopupTest, AcceptedAttachedFirst) {
  CheckPopup({"AcceptedAttachedFirst", true, true});
}

void ChromiumEnginePopupTest::CheckPopup(const PopupRow& row) {
  const Json created = Event("Target.targetCreated", {{"targetInfo",
                                                       {{"targetId", kPopup},
                                                        {"type", "page"},
                                                        {"url", kPopupUrl},
                                                        {"openerId", kPage},
                                                        {"attached", false}}}});
  const Json attached =
      Event("Target.attachedToTarget", {{"sessionId", kPopupSession},
                                        {"targetInfo",
                                         {{"targetId", kPopup},
                                          {"type", "page"},
                                          {"url", kPopupUrl},
                                          {"openerId", kPage}}},
                                        {"waitingForDebugger", true}});
  std::vector<Json> events;
  if (row.attached_first)
    events = {attached, created};
  else
    events = {created, attached};
  events.push_back(Marker());
  WriteFake(Scenario(
      std::move(events),
      // The popup's page tells its title once it runs.
      {{{"on", "Runtime.runIfWaitingForDebugger"},
        {"session", kPopupSession},
        {"then", Json::array({Event("Target.targetInfoChanged",
                                    {{"targetInfo",
                                      {{"targetId", kPopup},
                                       {"type", "page"},
                                       {"title", "Compose"}}}})})}},
       // Asked to attach once more, Chromium makes a second session.
       {{"on", "Target.attachToTarget"},
        {"where", {{"targetId", kPopup}}},
        {"result", {{"sessionId", "SESSION-POPUP-2"}}},
        {"then", Json::array({Event(
                     "Target.attachedToTarget",
                     {{"sessionId", "SESSION-POPUP-2"},
                      {"targetInfo", {{"targetId", kPopup}, {"type", "page"}}},
                      {"waitingForDebugger", false}})})}}}));
  if (row.accepted) {
    observer_.on_popup = [this](BrowserId opener, const std::string& url) {
      engine_.CreateBrowser(2, url, opener);
      return BrowserId{2};
    };
  }
  Start();
  if (row.accepted)
    RunUntilReported("title 2 Compose");
  else
    RunUntilReported("title 1 marker");
  engine_.Shutdown();

  EXPECT_THAT(observer_.Starting("popup"),
              ElementsAre(std::string("popup 1 ") + kPopupUrl));
  std::vector<std::string> closed;
  for (const Json& command : Sent("Target.closeTarget"))
    closed.push_back(command["params"].value("targetId", ""));
  if (row.accepted) {
    EXPECT_THAT(closed, IsEmpty());
    // The popup's own session is set up and its page let run.
    EXPECT_EQ(Sent("Network.enable", kPopupSession).size(), 1u);
    EXPECT_EQ(Sent("Runtime.runIfWaitingForDebugger", kPopupSession).size(),
              1u);
    // A second session on the same page is not kept.
    EXPECT_THAT(Sent("Network.enable", "SESSION-POPUP-2"), IsEmpty());
  } else {
    EXPECT_THAT(closed, ElementsAre(kPopup));
    EXPECT_THAT(Sent("Network.enable", kPopupSession), IsEmpty());
  }
}

// A page target that nobody of the application asked for.
struct StrayTargetRow {
  const char* name;
  const char* type;
  const char* url;
  // Whether its address opens in an application window instead.
  bool reopened;
};

class ChromiumEngineStrayTargetTest
    : public ChromiumEngineTest,
      public testing::WithParamInterface<StrayTargetRow> {};

const StrayTargetRow kStrayTargetRows[] = {
    {"NewTab", "page", "chrome://newtab/", false},
    {"LinkInNewTab", "page", "https://elsewhere.example.test/", true},
    {"DeveloperTools", "other", "devtools://devtools/bundled/inspector.html",
     false},
};

TEST_P(ChromiumEngineStrayTargetTest, IsClosedAtOnce) {
  const StrayTargetRow& row = GetParam();
  WriteFake(
      Scenario({Event("Target.targetCreated", {{"targetInfo",
                                                {{"targetId", "PAGE-STRAY"},
                                                 {"type", row.type},
                                                 {"url", row.url},
                                                 {"attached", false}}}}),
                Marker()}));
  Start();
  RunUntilReported("title 1 marker");
  engine_.Shutdown();

  EXPECT_THAT(observer_.Starting("popup"), IsEmpty());
  const std::vector<Json> closed = Sent("Target.closeTarget");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0]["params"], Json({{"targetId", "PAGE-STRAY"}}));
  EXPECT_THAT(Sent("Target.attachToTarget"),
              Not(Contains(testing::Truly([](const Json& command) {
                return command["params"].value("targetId", "") == "PAGE-STRAY";
              }))));
  std::vector<std::string> opened;
  for (const Json& command : Sent("Runtime.evaluate", kSession))
    opened.push_back(command["params"].value("expression", ""));
  if (row.reopened) {
    EXPECT_THAT(opened,
                ElementsAre(std::string("void window.open(\"") + row.url +
                            "\", '_blank', 'popup,noopener')"));
  } else {
    EXPECT_THAT(opened, IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ChromiumEngineStrayTargetTest,
                         testing::ValuesIn(kStrayTargetRows),
                         test_support::RowName());

// -------------------------------------------------------------- Downloads

TEST_F(ChromiumEngineTest, ReportsEachDownloadFromItsStartToItsEnd) {
  const std::string saved = (root_ / "home" / "Downloads" / "report.pdf");
  WriteFake(Scenario({
      Event("Browser.downloadWillBegin",
            {{"frameId", kPage},
             {"guid", "GUID-1"},
             {"url", "https://app.example.test/report"},
             {"suggestedFilename", "report.pdf"}}),
      Event("Browser.downloadWillBegin",
            {{"frameId", kPage},
             {"guid", "GUID-2"},
             {"url", "https://app.example.test/big"},
             {"suggestedFilename", "big.iso"}}),
      Event("Browser.downloadProgress", {{"guid", "GUID-1"},
                                         {"state", "inProgress"},
                                         {"receivedBytes", 512},
                                         {"totalBytes", 2048}}),
      Event("Browser.downloadProgress", {{"guid", "GUID-1"},
                                         {"state", "completed"},
                                         {"receivedBytes", 2048},
                                         {"totalBytes", 2048},
                                         {"filePath", saved}}),
      Event("Browser.downloadProgress",
            {{"guid", "GUID-2"}, {"state", "canceled"}, {"receivedBytes", 0}}),
      // A finished download is done with: what comes after is not news.
      Event("Browser.downloadProgress", {{"guid", "GUID-1"},
                                         {"state", "completed"},
                                         {"receivedBytes", 2048},
                                         {"totalBytes", 2048}}),
      Event("Browser.downloadProgress",
            {{"guid", "GUID-UNKNOWN"}, {"state", "inProgress"}}),
      Marker(),
  }));
  Start();
  RunUntilReported("title 1 marker");
  EXPECT_THAT(
      observer_.Starting("download"),
      ElementsAre("download 1 #1 https://app.example.test/report report.pdf",
                  "download 1 #2 https://app.example.test/big big.iso",
                  "download update 1 #1 in progress 512/2048 ",
                  "download update 1 #1 complete 2048/2048 " + saved,
                  "download update 1 #2 canceled 0/-1 "));
}

// ----------------------------------------------------- Closing and losing

struct EndRow {
  const char* name;
  // What the stand-in does once the application's address has committed
  // (or, with |at_start|, as soon as the engine speaks to it).
  std::vector<Json> actions;
  bool at_start;
  std::vector<std::string> reports;
  // Parts of the one message of a lost browser (none: not lost).
  std::vector<std::string> said;
};

class ChromiumEngineEndTest : public ChromiumEngineTest,
                              public testing::WithParamInterface<EndRow> {};

const EndRow kEndRows[] = {
    {"CutShortAndExited",
     {{{"do", "cut"}, {"bytes", R"({"method":"Target.targetDestr)"}},
      {{"do", "exit"}, {"code", 3}}},
     false,
     {"lost"},
     {"Chromium exited with code 3; its windows are gone."}},
    {"CutShortAndKilled",
     {{{"do", "cut"}, {"bytes", R"({"method":"Page.frameNav)"}},
      {{"do", "kill"}}},
     false,
     {"lost"},
     {"Chromium was ended by signal 9", "; its windows are gone."}},
    {"GoneBeforeAnyWindow",
     {{{"do", "exit"}, {"code", 1}}},
     true,
     {"lost"},
     {"Chromium exited with code 1 before it showed a window."}},
    // Chromium ends by itself once its last window has closed.
    {"LastWindowClosed",
     {Event("Target.targetDestroyed", {{"targetId", kPage}}),
      {{"do", "exit"}, {"code", 0}}},
     false,
     {"closed 1"},
     {}},
};

TEST_P(ChromiumEngineEndTest, TellsTheCoreOnceAndLeavesNoProfile) {
  const EndRow& row = GetParam();
  if (row.at_start) {
    WriteFake(Scenario({}, {{{"on", "Target.setDiscoverTargets"},
                             {"silent", true},
                             {"then", row.actions}}}));
  } else {
    WriteFake(Scenario(row.actions));
  }
  Start();
  RunUntil([this] { return FakeReaped(); });
  const std::string profile = Profile();
  EXPECT_TRUE(fs::is_directory(profile)) << profile;

  std::vector<std::string> reports;
  for (const std::string& report : observer_.reports) {
    if (report.compare(0, 7, "address") != 0)
      reports.push_back(report);
  }
  EXPECT_EQ(reports, row.reports);
  if (row.said.empty()) {
    EXPECT_THAT(observer_.lost, IsEmpty());
  } else {
    ASSERT_EQ(observer_.lost.size(), 1u);
    for (const std::string& part : row.said)
      EXPECT_THAT(observer_.lost[0], HasSubstr(part));
  }
  engine_.Shutdown();
  EXPECT_FALSE(fs::exists(profile)) << profile;
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ChromiumEngineEndTest,
                         testing::ValuesIn(kEndRows),
                         test_support::RowName());

// The core asks the page whether it may close; Chromium's own leave
// question answers.
struct LeaveRow {
  const char* name;
  std::vector<Json> answer;
  const char* report;
};

class ChromiumEngineLeaveTest : public ChromiumEngineTest,
                                public testing::WithParamInterface<LeaveRow> {};

const LeaveRow kLeaveRows[] = {
    {"PageGoes",
     {Event("Target.targetDestroyed", {{"targetId", kPage}})},
     "before unload 1 proceed"},
    {"UserStays",
     {Event("Page.javascriptDialogOpening",
            {{"type", "beforeunload"}},
            kSession),
      Event("Page.javascriptDialogClosed", {{"result", false}}, kSession)},
     "before unload 1 stay"},
    {"UserLeaves",
     {Event("Page.javascriptDialogOpening",
            {{"type", "beforeunload"}},
            kSession),
      Event("Page.javascriptDialogClosed", {{"result", true}}, kSession),
      Event("Target.targetDestroyed", {{"targetId", kPage}})},
     "before unload 1 proceed"},
};

TEST_P(ChromiumEngineLeaveTest, AnswersTheCoresQuestion) {
  const LeaveRow& row = GetParam();
  WriteFake(Scenario(
      {},
      {{{"on", "Page.close"}, {"session", kSession}, {"then", row.answer}}}));
  Start();
  RunUntilReported(std::string("address 1 ") + kAppUrl);
  engine_.RunBeforeUnload(1);
  RunUntil([this] { return !observer_.Starting("before unload").empty(); });
  EXPECT_THAT(observer_.Starting("before unload"), ElementsAre(row.report));
  // The page's going answered the question: it is no close of its own.
  EXPECT_THAT(observer_.Starting("closed"), IsEmpty());
  EXPECT_THAT(observer_.lost, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ChromiumEngineLeaveTest,
                         testing::ValuesIn(kLeaveRows),
                         test_support::RowName());

}  // namespace
