// The framework core over the scripted engine, driven by a small program of
// the test's own: the close sequence, popup dispatch, downloads, and the
// process model's edges.

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/platform/core_fixture.h"

namespace {

using namespace core_test;

TEST_P(CoreTest, BrowserClosesAfterItsPageAgrees) {
  // Steps are queued before Run and carried out inside its message loop, when browser 1 exists.
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  Run(GetParam());
  // The order is the point: DoClose comes while the browser still exists, and OnBeforeClose is the
  // last word about it.
  EXPECT_EQ(client_->events,
            (std::vector<std::string>{"OnAfterCreated 1", "DoClose 1",
                                      "OnBeforeClose 1"}));
  EXPECT_EQ(engine().browsers().at(1).unload_requests, 1);
  EXPECT_TRUE(engine().windows().at(1).destroyed);
  EXPECT_EQ(engine().quit_requests(), 1);
}

TEST_P(CoreTest, PageThatAsksToStayKeepsItsWindow) {
  // With hold, the page's answer stays open until a step gives it through AnswerUnload, so the
  // state in between can be looked at.
  engine().SetUnloadBehaviour(/*proceed=*/true, /*hold=*/true);
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  engine().AddStep([] {
    // The user chose to stay.
    engine().AnswerUnload(1, false);
    EXPECT_FALSE(engine().windows().at(WindowOf(1)).destroyed);
  });
  // The refusal has ended the first attempt, so this one starts from the beginning.
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  engine().AddStep([] { engine().AnswerUnload(1, true); });
  Run(GetParam());
  // Two closes, two questions: neither the first request nor its refusal may be remembered.
  EXPECT_EQ(engine().browsers().at(1).unload_requests, 2);
  EXPECT_TRUE(engine().browsers().at(1).destroyed);
}

TEST_P(CoreTest, ClientThatTakesOverDoCloseClosesTheWindowItself) {
  client_->do_close_answer = true;
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  engine().AddStep([] {
    // The page has agreed by now, but DoClose returned true, so the framework must wait.
    EXPECT_FALSE(engine().browsers().at(1).destroyed);
    // Now the program closes it; the browser may go at once.
    engine().UserClosesWindow(WindowOf(1));
  });
  Run(GetParam());
  // Still one: the second close must not ask a page that has already agreed.
  EXPECT_EQ(engine().browsers().at(1).unload_requests, 1);
  EXPECT_TRUE(engine().browsers().at(1).destroyed);
}

TEST_P(CoreTest, PopupGetsItsOwnWindowAndTheSameClient) {
  engine().AddStep([] {
    // The popup's number comes back at once, and its window is already shown within the same step.
    EXPECT_EQ(engine().PageOpensPopup(1, "https://a.test/popup"), 2);
    EXPECT_TRUE(engine().windows().at(WindowOf(2)).shown);
  });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  // A page that closes itself still passes through DoClose, as the list below expects for browser
  // 2.
  engine().AddStep([] { engine().PageClosesItself(2); });
  Run(GetParam());
  // The loop survives the end of browser 1 because browser 2 is still open; otherwise the last two
  // entries would be missing.
  EXPECT_EQ(client_->events,
            (std::vector<std::string>{
                "OnAfterCreated 1", "OnBeforePopup https://a.test/popup",
                "OnAfterCreated 2", "DoClose 1", "OnBeforeClose 1", "DoClose 2",
                "OnBeforeClose 2"}));
  EXPECT_NE(WindowOf(1), WindowOf(2));
  EXPECT_EQ(engine().browsers().at(2).opener, 1);
}

TEST_P(CoreTest, PopupRefusedByTheClientIsNeverCreated) {
  client_->cancel_popups = true;
  // Zero stands for a popup that was not created.
  engine().AddStep(
      [] { EXPECT_EQ(engine().PageOpensPopup(1, "https://a.test/popup"), 0); });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  Run(GetParam());
  EXPECT_EQ(engine().browsers().size(), 1u);
}

TEST_P(CoreTest, DownloadGoesOnOnlyWhenTheClientContinues) {
  struct Case {
    bool allow;
    bool continue_it;
    // The user picked its place, and it arrived, before the window closed.
    bool placed;
    bool continued;
    bool canceled;
  };
  // Refused by CanDownload, dropped without Continue, continued and closed
  // with its save dialog unanswered, continued and placed.
  const Case cases[] = {{false, true, false, false, true},
                        {true, false, false, false, true},
                        {true, true, false, true, true},
                        {true, true, true, true, false}};
  for (const Case& c : cases) {
    if (&c != cases)
      SetUp();
    client_->allow_downloads = c.allow;
    client_->continue_downloads = c.continue_it;
    engine().AddStep([placed = c.placed] {
      cef_engine::DownloadInfo info;
      info.url = "https://a.test/file.bin";
      info.suggested_name = u"file.bin";
      engine().PageRequestsDownload(1, 7, info);
      if (placed) {
        info.full_path = "/home/user/Downloads/file.bin";
        info.state = cef_engine::DownloadInfo::State::kComplete;
        engine().DownloadProgresses(7, info);
      }
    });
    engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
    Run(GetParam());
    const auto& download = engine().downloads().at(7);
    EXPECT_EQ(download.continued, c.continued);
    EXPECT_EQ(download.canceled, c.canceled);
    if (c.continued) {
      EXPECT_EQ(download.path, "file.bin");
      EXPECT_TRUE(download.show_dialog);
    }
    TearDown();
  }
}

TEST_P(CoreTest, PageSuggestedPathIsOfferedAsAPlainFileName) {
  engine().AddStep([] {
    cef_engine::DownloadInfo info;
    info.url = "https://a.test/get?id=3";
    info.suggested_name = u"../../.bashrc\u202Etxt.exe";
    engine().PageRequestsDownload(1, 7, info);
  });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  Run(GetParam());
  // Its separators replaced, as Chromium offers it: a name, no path.
  EXPECT_EQ(client_->events.at(1), "OnBeforeDownload _.._.bashrctxt.exe");
  EXPECT_EQ(engine().downloads().at(7).path, "_.._.bashrctxt.exe");
}

// The engine's browser closed a page without asking the core first (its
// own window's close button, or window.close()): the program hears the
// close it would have heard had it been asked, in that order, the page is
// not asked again, and with the last page the loop ends. A popup whose
// opener has gone is such a last page too.
TEST_P(CoreTest, PageTheBrowserClosedClosesAsIfTheProgramHadAsked) {
  struct Row {
    const char* name;
    bool popup;
  };
  const Row rows[] = {{"MainBrowser", false}, {"PopupLeftAlone", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (&row != rows)
      SetUp();
    client_->log_window_events = true;
    const int closed = row.popup ? 2 : 1;
    std::vector<std::string> heard;
    if (row.popup) {
      engine().AddStep(
          [] { ASSERT_EQ(engine().PageOpensPopup(1, "https://a.test/p"), 2); });
      engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
    }
    engine().AddStep([this, closed, &heard] {
      const size_t before = client_->events.size();
      engine().BrowserClosesPage(closed);
      heard.assign(client_->events.begin() + before, client_->events.end());
      // All of it within the report.
      EXPECT_EQ(cef_internal::Core::Get().live_browsers(), 0);
      EXPECT_EQ(cef_internal::Core::Get().live_windows(), 0);
      EXPECT_EQ(engine().LiveBrowsers(), 0);
      EXPECT_EQ(engine().LiveWindows(), 0);
      EXPECT_EQ(engine().quit_requests(), 1);
    });
    Run(GetParam());
    const std::string id = std::to_string(closed);
    if (GetParam() == Hosting::kViews) {
      EXPECT_EQ(heard, (std::vector<std::string>{
                           "CanClose true", "DoClose " + id,
                           "OnBeforeClose " + id, "OnWindowDestroyed"}));
    } else {
      EXPECT_EQ(heard, (std::vector<std::string>{"DoClose " + id,
                                                 "OnBeforeClose " + id}));
    }
    EXPECT_EQ(engine().browsers().at(closed).unload_requests, 0);
    // The engine still hears the close of what it has closed already.
    EXPECT_EQ(CountCalls("engine.DestroyBrowser", closed), 1);
    EXPECT_EQ(CountCalls("engine.DestroyWindow", WindowOf(closed)), 1);
    TearDown();
  }
}

// The core was closing the browser already when the engine's browser
// closed the page: the client was asked DoClose once and is not asked
// again, and the close completes.
TEST_P(CoreTest, PageTheBrowserClosedWhileClosingHearsDoCloseOnce) {
  struct Row {
    const char* name;
    // Whether the page's answer is held, and whether the program takes
    // over in DoClose (the browser then waits, allowed to close).
    bool hold_unload;
    bool do_close_answer;
  };
  const Row rows[] = {
      // The engine's browser asked the page itself; the answer, arriving
      // after the close, changes nothing.
      {"UnloadPending", true, false},
      {"CloseAllowed", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (&row != rows)
      SetUp();
    engine().SetUnloadBehaviour(/*proceed=*/true, row.hold_unload);
    client_->do_close_answer = row.do_close_answer;
    engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
    engine().AddStep([] {
      ASSERT_EQ(engine().LiveBrowsers(), 1);
      engine().BrowserClosesPage(1);
      engine().AnswerUnload(1, true);
      EXPECT_EQ(cef_internal::Core::Get().live_browsers(), 0);
      EXPECT_EQ(cef_internal::Core::Get().live_windows(), 0);
    });
    Run(GetParam());
    EXPECT_EQ(client_->events,
              (std::vector<std::string>{"OnAfterCreated 1", "DoClose 1",
                                        "OnBeforeClose 1"}));
    EXPECT_EQ(engine().quit_requests(), 1);
    TearDown();
  }
}

// The engine's browser ended under the program: every browser hears its
// close at once, without being asked (its page is gone), and every window
// of the program's is destroyed.
TEST_P(CoreTest, LostBrowserClosesEveryBrowserAndWindow) {
  struct Row {
    const char* name;
    int popups;
  };
  const Row rows[] = {{"OneWindow", 0}, {"WithPopups", 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (&row != rows)
      SetUp();
    client_->log_window_events = true;
    for (int i = 0; i < row.popups; ++i) {
      engine().AddStep([i] {
        // The second popup is the first's.
        ASSERT_EQ(engine().PageOpensPopup(i + 1, "https://a.test/p"), i + 2);
      });
    }
    std::vector<std::string> heard;
    engine().AddStep([this, &heard] {
      const size_t before = client_->events.size();
      testing::internal::CaptureStderr();
      engine().BrowserLost("the browser's process ended (signal 9).");
      EXPECT_EQ(testing::internal::GetCapturedStderr(),
                "varnholt: the browser's process ended (signal 9).\n");
      heard.assign(client_->events.begin() + before, client_->events.end());
      EXPECT_EQ(cef_internal::Core::Get().live_browsers(), 0);
      EXPECT_EQ(cef_internal::Core::Get().live_windows(), 0);
      EXPECT_GE(engine().quit_requests(), 1);
    });
    Run(GetParam());
    std::vector<std::string> expected;
    for (int browser = 1; browser <= row.popups + 1; ++browser) {
      expected.push_back("OnBeforeClose " + std::to_string(browser));
      if (GetParam() == Hosting::kViews)
        expected.push_back("OnWindowDestroyed");
      EXPECT_EQ(CountCalls("engine.DestroyBrowser", browser), 1);
    }
    std::sort(heard.begin(), heard.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(engine().CountCalls("engine.RunBeforeUnload"), 0);
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Hostings,
                         CoreTest,
                         ::testing::Values(Hosting::kNative, Hosting::kViews),
                         HostingName);

TEST_F(CoreTest, ViewsPopupWithoutAWindowOfTheProgramsGetsADefaultOne) {
  engine().AddStep([] {
    // The program does not place popups: the framework does, and what it
    // does is none of the program's calls.
    const auto placing_calls = [] {
      // Sums the calls a program would make to place a window; the engine records them by name.
      return engine().CountCalls("AddChildView") + engine().CountCalls("Show") +
             engine().CountCalls("RequestFocus");
    };
    // The main window was placed by the program, so the count is not zero and just the difference
    // matters.
    const int program_calls = placing_calls();
    EXPECT_EQ(engine().PageOpensPopup(1, "https://a.test/p"), 2);
    const auto& window = engine().windows().at(WindowOf(2));
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(window.params.kind, cef_engine::WindowKind::kViews);
    EXPECT_TRUE(engine().browsers().at(2).focused);
    EXPECT_EQ(placing_calls(), program_calls);
  });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(2)); });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  // Does the work of Run by hand, because the task below needs the app object.
  void* sandbox = cef_sandbox_info_create();
  {
    CefRefPtr<TestApp> app = new TestApp(client_, Hosting::kViews);
    CefSettings settings;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, app.get(), sandbox));
    // Posted instead of set directly, since view_delegate comes into being in
    // OnContextInitialized. The captured reference keeps the app alive until the task has run.
    engine().PostTask([app] { app->view_delegate->place_popups = false; });
    CefRunMessageLoop();
    CefShutdown();
  }
  cef_sandbox_info_destroy(sandbox);
  // Not the 640 of TestWindowDelegate, which shows that the window is the framework's own.
  EXPECT_EQ(engine().windows().at(WindowOf(2)).params.width, 800);
}

// Two screens side by side, the primary on the left, and windows with a
// frame.
const std::vector<cef_engine::ScreenRect> kTwoScreens = {{0, 0, 1280, 1024},
                                                         {1280, 0, 1024, 768}};
// The frame adds 8 + 8 = 16 to the width of the content and 31 + 8 = 39 to its height; the
// expected numbers below follow from these sums.
constexpr cef_engine::FrameInsets kFrame{8, 31, 8, 8};

TEST_F(CoreTest, NativePopupOpensWhereThePageAskedKeptOnTheScreen) {
  struct Case {
    const char* name;
    cef_engine::PopupFeatures features;
    // Where the opener's window is moved first.
    std::optional<std::pair<int, int>> opener_at;
    // Includes the frame: 400 by 300 leaves 400 - 16 = 384 by 300 - 39 = 261 for the content.
    std::optional<CefRect> program_bounds;
    bool system_default;
    CefRect expected;  // Top-left with the frame, the content's size.
  };
  // In the third row a content of 500 by 600 makes a window of 516 by 639. The second screen ends
  // at 2304 and 768, so the window moves back from 2000, 500 to 2304 - 516 = 1788 and 768 - 639 =
  // 129. In the fourth the opener stands at 1400, 50, which picks the second screen and its corner
  // 1280, 0.
  const Case cases[] = {
      {"NoFeaturesTheSystemsDefault", {}, {}, {}, true, {}},
      {"WhereThePageAsked",
       {200, 150, 500, 600},
       {},
       {},
       false,
       {200, 150, 500, 600}},
      {"OnTheScreenItAskedForWholeFrameIncluded",
       {2000, 500, 500, 600},
       {},
       {},
       false,
       {1788, 129, 500, 600}},
      {"SizeAloneInTheCornerOfTheOpenersScreen",
       {std::nullopt, std::nullopt, 500, 600},
       std::pair(1400, 50),
       {},
       false,
       {1280, 0, 500, 600}},
      {"BoundsOfTheProgramAreTheWholeWindow",
       {200, 150, 500, 600},
       {},
       CefRect(10, 10, 400, 300),
       false,
       {10, 10, 384, 261}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases)
      SetUp();
    engine().SetScreens(kTwoScreens);
    engine().SetFrame(kFrame);
    client_->program_bounds = c.program_bounds;
    // The row can be captured by reference because the table outlives Run, within which the step
    // is carried out.
    engine().AddStep([&c] {
      if (c.opener_at)
        engine().UserMovesWindow(WindowOf(1), c.opener_at->first,
                                 c.opener_at->second);
      ASSERT_EQ(engine().PageOpensPopup(1, "https://a.test/p", c.features), 2);
    });
    engine().AddStep([] { engine().UserClosesWindow(WindowOf(2)); });
    engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
    Run(Hosting::kNative);
    const auto& params = engine().windows().at(WindowOf(2)).params;
    EXPECT_EQ(params.use_default_position, c.system_default);
    EXPECT_EQ(params.use_default_size, c.system_default);
    // Where the system chooses the place, there are no numbers to compare.
    if (!c.system_default) {
      EXPECT_EQ(CefRect(params.x, params.y, params.width, params.height),
                c.expected);
    }
    // The program heard what the page asked, in the record and as the
    // window's bounds.
    const CefPopupFeatures& seen = client_->popup_features;
    // A missing feature must arrive as a cleared flag with the value 0, so a program can tell it
    // from a page that asked for 0.
    EXPECT_EQ(seen.xSet, c.features.x.has_value());
    EXPECT_EQ(seen.widthSet, c.features.width.has_value());
    EXPECT_EQ(seen.x, c.features.x.value_or(0));
    EXPECT_EQ(seen.height, c.features.height.value_or(0));
    // In the bounds a missing feature is CW_USEDEFAULT and not 0. The client noted these before
    // setting its own, so the last row too compares with the page's request.
    EXPECT_EQ(client_->popup_bounds.x, c.features.x.value_or(CW_USEDEFAULT));
    EXPECT_EQ(client_->popup_bounds.width,
              c.features.width.value_or(CW_USEDEFAULT));
    TearDown();
  }
}

TEST_F(CoreTest, ViewsPopupKeepsItsPreferredSizeCentredOnItsOpenersScreen) {
  engine().SetScreens(kTwoScreens);
  engine().SetFrame(kFrame);
  engine().AddStep([] {
    // The delegate's 640 by 480, frame included centred on the primary.
    const auto& main = engine().windows().at(WindowOf(1)).params;
    // With the frame the window is 656 by 519, so it starts at (1280 - 656) / 2 = 312 and (1024 -
    // 519) / 2 = 252, rounded down.
    EXPECT_EQ(CefRect(main.x, main.y, main.width, main.height),
              CefRect(312, 252, 640, 480));
    // Puts the opener on the second screen, which the popup must follow although the page asks for
    // a point on the first.
    engine().UserMovesWindow(WindowOf(1), 1400, 50);
    ASSERT_EQ(
        engine().PageOpensPopup(1, "https://a.test/p", {200, 150, 500, 600}),
        2);
    const auto& popup = engine().windows().at(WindowOf(2)).params;
    // Centred on the second screen: 1280 + (1024 - 656) / 2 = 1464 and (768 - 519) / 2 = 124,
    // rounded down. The page's 500 by 600 gives way to the delegate's size.
    EXPECT_EQ(CefRect(popup.x, popup.y, popup.width, popup.height),
              CefRect(1464, 124, 640, 480));
  });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(2)); });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  Run(Hosting::kViews);
}

// The primary screen at 150 %, the other at 100 %: device-independent
// sizes come out in each screen's own pixels.
TEST_F(CoreTest, ViewsSizesAreDeviceIndependentPixelsOfTheirScreen) {
  engine().SetScreens(kTwoScreens);
  engine().SetScreenScales({1.5, 1.0});
  engine().SetFrame(kFrame);
  engine().AddStep([] {
    const auto& main = engine().windows().at(WindowOf(1)).params;
    EXPECT_EQ(CefRect(main.x, main.y, main.width, main.height),
              CefRect(152, 132, 960, 720));
    engine().UserMovesWindow(WindowOf(1), 1400, 50);
    ASSERT_EQ(engine().PageOpensPopup(1, "https://a.test/p"), 2);
    const auto& popup = engine().windows().at(WindowOf(2)).params;
    EXPECT_EQ(CefRect(popup.x, popup.y, popup.width, popup.height),
              CefRect(1464, 124, 640, 480));
  });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(2)); });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  Run(Hosting::kViews);
}

TEST_F(CoreTest, NativePopupFeaturesAreDeviceIndependentPixels) {
  engine().SetScreens(kTwoScreens);
  engine().SetScreenScales({1.5, 1.0});
  engine().SetFrame(kFrame);
  engine().AddStep([] {
    ASSERT_EQ(
        engine().PageOpensPopup(1, "https://a.test/p", {100, 100, 400, 300}),
        2);
  });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(2)); });
  engine().AddStep([] { engine().UserClosesWindow(WindowOf(1)); });
  Run(Hosting::kNative);
  const auto& params = engine().windows().at(WindowOf(2)).params;
  EXPECT_EQ(CefRect(params.x, params.y, params.width, params.height),
            CefRect(150, 150, 600, 450));
  // The program hears the page's request as the page made it, and the
  // window's bounds in the screen's pixels.
  const CefPopupFeatures& seen = client_->popup_features;
  EXPECT_EQ(CefRect(seen.x, seen.y, seen.width, seen.height),
            CefRect(100, 100, 400, 300));
  EXPECT_EQ(client_->popup_bounds, CefRect(150, 150, 600, 450));
}

// What the seam asks of every engine: a task still queued when the loop
// quits waits for the next loop, and Shutdown drops it unrun.
TEST(MessageLoopTest, TasksLeftAtAQuitRunInTheNextLoopOrNotAtAll) {
  ScriptedEngine& engine = ScriptedEngine::Get();
  engine.Reset();
  engine.SetFailureHandler(
      [](const std::string& message) { ADD_FAILURE() << message; });
  std::vector<std::string> ran;
  ASSERT_EQ(engine.Initialize(cef_engine::InitParams(), nullptr),
            cef_engine::StartResult::kStarted);
  engine.PostTask([&] {
    ran.push_back("first");
    engine.QuitMessageLoop();
  });
  engine.PostTask([&] {
    ran.push_back("second");
    engine.QuitMessageLoop();
  });
  engine.RunMessageLoop();
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
  engine.RunMessageLoop();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));

  engine.PostTask([&] { ran.push_back("after shutdown"); });
  engine.Shutdown();
  ASSERT_EQ(engine.Initialize(cef_engine::InitParams(), nullptr),
            cef_engine::StartResult::kStarted);
  engine.PostTask([&] { engine.QuitMessageLoop(); });
  engine.RunMessageLoop();
  engine.Shutdown();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  engine.Reset();
}

TEST_F(CoreTest, MessageLoopReturnsAtOnceWhenTheEngineDidNotStart) {
  engine().SetInitializeFails(true);
  // Released when the test body ends, which is before TearDown counts the live objects.
  CefRefPtr<TestApp> app = new TestApp(client_, Hosting::kNative);
  EXPECT_FALSE(CefInitialize(CefMainArgs(), CefSettings(), app.get(), nullptr));
  CefRunMessageLoop();  // Must not hang.
  // A program may call this whatever CefInitialize answered, so it has to cope with an engine that
  // never started.
  CefShutdown();
  // The framework must return by itself, without entering the engine's loop.
  EXPECT_EQ(engine().CountCalls("engine.RunMessageLoop"), 0);
}

// Every decision the framework makes from the command line (is this a
// helper, of which role; is the sandbox switched off) follows its one
// reading of switches (cef_command_line.h), and the engine is handed the
// answer rather than reading switches itself.
TEST_F(CoreTest, CommandLineDecisionsFollowTheFrameworksReading) {
  struct Row {
    const char* name;
    std::vector<std::string> switches;
    // The helper role the engine is asked to run; empty: browser process.
    std::string role;
    bool no_sandbox_switch;
  };
  // Names ignore case and take "--", "-" or "/" in front, while values keep their case. "--type"
  // and "--Type" are thus one switch and the later value, "utility", wins. A bare "--" ends the
  // switches, but a plain argument such as "x" does not.
  const Row rows[] = {
      {"Renderer", {"--type=renderer"}, "renderer", false},
      {"UpperCaseName", {"--TYPE=renderer"}, "renderer", false},
      {"SlashPrefix", {"/type=gpu-process"}, "gpu-process", false},
      {"DashPrefix", {"-type=utility"}, "utility", false},
      {"LastSpellingWins",
       {"--type=zygote", "--Type=utility"},
       "utility",
       false},
      {"ValueKeepsItsCase", {"--type=Renderer"}, "Renderer", false},
      {"EmptyRole", {"--type="}, "", false},
      {"RoleAfterEndOfSwitches", {"--", "--type=renderer"}, "", false},
      {"NoSandbox", {"--no-sandbox"}, "", true},
      {"NoSandboxUpperCase", {"--NO-SANDBOX"}, "", true},
      {"NoSandboxSlash", {"/no-sandbox"}, "", true},
      {"NoSandboxAfterEndOfSwitches", {"--", "--no-sandbox"}, "", false},
      {"NoSandboxAfterAnArgument", {"x", "--no-sandbox"}, "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Also clears the recorded calls, so the count of helpers below belongs to this row alone.
    engine().Reset();
    std::vector<std::string> argv = {"/opt/varnholt/varnholt"};
    argv.insert(argv.end(), row.switches.begin(), row.switches.end());
    win32_shim::SetProcessArguments(argv);

    // A helper runs to its end inside this call and its exit code comes back; a negative answer
    // means this is the browser process and start-up should go on.
    const int code = CefExecuteProcess(CefMainArgs(), nullptr, nullptr);
    const auto helpers = engine().CallsNamed("engine.RunSubprocess");
    if (!row.role.empty()) {
      EXPECT_EQ(code, 0);
      ASSERT_EQ(helpers.size(), 1u);
      EXPECT_EQ(helpers[0].args.at(0), "role=" + row.role);
      // A helper's work is done at this point; the checks below concern the browser process.
      continue;
    }
    EXPECT_LT(code, 0);
    EXPECT_TRUE(helpers.empty());
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    // The parameters are what CefInitialize handed to the engine, so they can be read only after
    // that call.
    EXPECT_EQ(engine().init_params().no_sandbox_switch, row.no_sandbox_switch);
    // The arguments are passed on whole and in order, including those the framework has already
    // acted on.
    EXPECT_EQ(engine().init_params().argv, argv);
    CefShutdown();
  }
}

// ------------------------------------------------- The entry's big stack

int g_nested_calls = 0;

// The framework calls this entry again on a larger stack. The outer caller gets the nested run's
// code, while the call made in here has to answer with a negative number.
int APIENTRY DeepEntry(HINSTANCE, HINSTANCE, LPWSTR, int) {
  // Answers -1 inside the nested run: the run goes on there.
  if (CefRunWinMainWithPreferredStackSize(DeepEntry, nullptr, nullptr, 0) >= 0)
    return 99;
  ++g_nested_calls;
  // Far more than the tiny stack the caller's thread has.
  volatile char big[1024 * 1024];
  std::memset(const_cast<char*>(big), 1, sizeof(big));
  return big[12345] == 1 ? 42 : 1;
}

int APIENTRY NegativeEntry(HINSTANCE, HINSTANCE, LPWSTR, int) {
  if (CefRunWinMainWithPreferredStackSize(NegativeEntry, nullptr, nullptr, 0) >=
      0) {
    return 99;
  }
  // The same kind of value that means "go on" when the framework returns it, so it must not reach
  // the caller as it is.
  return -1;
}

TEST(PreferredStackTest, EntryRunsNestedOnALargeStackAndPassesItsCode) {
  win32_shim::SetProcessArguments({"/opt/varnholt/varnholt"});
  g_nested_calls = 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t thread;
  // A value that no path of the entry returns, so a thread that never wrote its result is noticed.
  int result = -100;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* out) -> void* {
                  *static_cast<int*>(out) = CefRunWinMainWithPreferredStackSize(
                      DeepEntry, nullptr, nullptr, 0);
                  return nullptr;
                },
                &result),
            0);
  // The result is written by the other thread and may be read only after this.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  // Proves both halves: the big array was usable, and the entry's code came back through the
  // nested run.
  EXPECT_EQ(result, 42);
  EXPECT_EQ(g_nested_calls, 1);
}

TEST(PreferredStackTest, NegativeExitCodeIsNeverMistakenForGoOn) {
  win32_shim::SetProcessArguments({"/opt/varnholt/varnholt"});
  // The entry's -1 must come out as 255, which is its low eight bits and no longer negative.
  EXPECT_EQ(
      CefRunWinMainWithPreferredStackSize(NegativeEntry, nullptr, nullptr, 0),
      255);
}

// Recurses from depth 16 down to 0 and throws there, so 17 frames are unwound at once. Inlining
// would merge them into fewer.
[[gnu::noinline]] void ThrowFromDeepFrames(int depth) {
  volatile char frame[64];
  std::memset(const_cast<char*>(frame), depth, sizeof(frame));
  if (depth == 0)
    throw std::runtime_error("unwound");
  ThrowFromDeepFrames(depth - 1);
  // Work after the recursive call keeps it from becoming a tail call, which would reuse one frame
  // for all the levels.
  frame[0] = 0;
}

// Covers the stack that the unwound frames used.
[[gnu::noinline]] int UseStack() {
  // Far larger than the 17 arrays of 64 bytes, so it reaches over the place where they were.
  volatile char big[16 * 1024];
  std::memset(const_cast<char*>(big), 1, sizeof(big));
  return big[100];
}

int APIENTRY ThrowingEntry(HINSTANCE, HINSTANCE, LPWSTR, int) {
  if (CefRunWinMainWithPreferredStackSize(ThrowingEntry, nullptr, nullptr, 0) >=
      0) {
    return 99;
  }
  try {
    // The exception is thrown and caught within the entry, so the unwinding stays on the stack the
    // framework supplied.
    ThrowFromDeepFrames(16);
  } catch (const std::runtime_error&) {
  }
  return UseStack();
}

// Sanitizer builds check every stack access: the frames that an exception
// unwound on the entry's stack must be plain stack again afterwards.
TEST(PreferredStackTest, StackStaysUsableAfterAnExceptionUnwindsOnIt) {
  win32_shim::SetProcessArguments({"/opt/varnholt/varnholt"});
  // The 1 is the byte that UseStack wrote and read back.
  EXPECT_EQ(
      CefRunWinMainWithPreferredStackSize(ThrowingEntry, nullptr, nullptr, 0),
      1);
}

TEST(PreferredStackTest, HelperProcessesKeepTheirOwnStack) {
  // Spelled any way the command line accepts a switch.
  for (const char* type : {"--type=renderer", "-TYPE=gpu", "/Type=utility"}) {
    win32_shim::SetProcessArguments({"/opt/varnholt/varnholt", type});
    // NegativeEntry would give 255 if it had been run nested, so a negative answer shows that the
    // helper was told to go on where it is.
    EXPECT_LT(
        CefRunWinMainWithPreferredStackSize(NegativeEntry, nullptr, nullptr, 0),
        0)
        << type;
  }
  // The arguments belong to the whole process; left as they are, the next test would look like a
  // helper.
  win32_shim::SetProcessArguments({"/opt/varnholt/varnholt"});
}

int APIENTRY LargeCodeEntry(HINSTANCE, HINSTANCE, LPWSTR, int) {
  if (CefRunWinMainWithPreferredStackSize(LargeCodeEntry, nullptr, nullptr,
                                          0) >= 0) {
    return 99;
  }
  // Does not fit in eight bits: cut to a byte it would come back as 44.
  return 300;
}

// A program that starts the framework as the shell does and ends with
// g_program_code whatever happened.
int g_program_code = 0;

int APIENTRY StartingEntry(HINSTANCE, HINSTANCE, LPWSTR, int) {
  if (CefRunWinMainWithPreferredStackSize(StartingEntry, nullptr, nullptr, 0) >=
      0) {
    return 99;
  }
  // The result is ignored on purpose, so the framework alone knows whether the start failed.
  CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr);
  CefRunMessageLoop();
  CefShutdown();
  return g_program_code;
}

TEST_F(CoreTest, FailedStartEndsTheProcessWithItsOwnCode) {
  struct Row {
    const char* name;
    bool start_fails;
    int program_code;
    int exit_code;
  };
  // The order matters: the successful start comes after two failed ones and shows that the mark of
  // a failure does not carry over. The framework's code replaces only a 0, so the program's 3
  // stays 3.
  const Row rows[] = {
      // The program says all went well; the framework knows better.
      {"FailedStart", true, 0, cef_internal::kStartFailedExitCode},
      // A failure the program reports itself keeps its code.
      {"ProgramsOwnFailure", true, 3, 3},
      // A later run of the same process starts afresh.
      {"NextRunNotMarked", false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine().Reset();
    engine().SetInitializeFails(row.start_fails);
    g_program_code = row.program_code;
    // No browser exists here to end the loop by closing, so a start that succeeds needs this step.
    // After a failed one the loop returns at once.
    if (!row.start_fails)
      engine().AddStep([] { CefQuitMessageLoop(); });
    EXPECT_EQ(
        CefRunWinMainWithPreferredStackSize(StartingEntry, nullptr, nullptr, 0),
        row.exit_code);
  }
}

TEST(PreferredStackTest, NestedRunsCodeComesBackExactly) {
  win32_shim::SetProcessArguments({"/opt/varnholt/varnholt"});
  // The code must survive whole, as the low byte of 300 alone would be 44.
  EXPECT_EQ(
      CefRunWinMainWithPreferredStackSize(LargeCodeEntry, nullptr, nullptr, 0),
      300);
}

}  // namespace
