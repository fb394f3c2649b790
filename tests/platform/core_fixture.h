// A small program of the tests' own over the scripted engine, for tests of
// the framework core: a client that records what the framework tells it,
// its windows' and views' delegates, and a fixture that runs it from
// start-up to shutdown, hosted in a native window or a Views window.

#ifndef TESTS_PLATFORM_CORE_FIXTURE_H_
#define TESTS_PLATFORM_CORE_FIXTURE_H_

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_views.h"
#include "platform/core/core.h"
#include "platform/engines/scripted/scripted_engine.h"
#include "platform/sandbox/cef_sandbox_win.h"
#include "platform/win32_shim/process.h"

namespace core_test {

using scripted::ScriptedEngine;

// A program that records what the framework tells it.
class TestClient : public CefClient,
                   public CefLifeSpanHandler,
                   public CefDownloadHandler {
 public:
  // One entry per logged callback in the order of the calls, such as "DoClose 1". Window delegates
  // can append to the same vector, so a test can check how browser and window events interleave.
  std::vector<std::string> events;
  bool cancel_popups = false;
  // DoClose returns this: false lets the framework go on closing the window, true tells it that
  // the program sees to the close itself.
  bool do_close_answer = false;
  bool allow_downloads = true;
  // When false, OnBeforeDownload returns without calling Continue, so the download never gets a
  // place from the program.
  bool continue_downloads = true;
  // Whether its windows' delegates add CanClose and OnWindowDestroyed to
  // |events|.
  bool log_window_events = false;
  // Browsers between OnAfterCreated and OnBeforeClose. Each entry holds a reference, so one left
  // here would keep its browser alive.
  std::vector<CefRefPtr<CefBrowser>> open;
  // What the last OnBeforePopup was given, and bounds it sets instead.
  CefPopupFeatures popup_features;
  CefRect popup_bounds;
  std::optional<CefRect> program_bounds;

  // CefClient:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }

  // CefLifeSpanHandler:
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefFrame> frame,
                     const CefString& target_url,
                     const CefString& target_frame_name,
                     cef_window_open_disposition_t target_disposition,
                     bool user_gesture,
                     const CefPopupFeatures& popupFeatures,
                     CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue>& extra_info,
                     bool* no_javascript_access) override {
    events.push_back("OnBeforePopup " + target_url.ToString());
    popup_features = popupFeatures;
    // Copied before program_bounds overwrites windowInfo, so a test can still see the bounds the
    // framework proposed.
    popup_bounds = windowInfo.bounds;
    if (program_bounds)
      windowInfo.bounds = *program_bounds;
    return cancel_popups;
  }
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    events.push_back("OnAfterCreated " +
                     std::to_string(browser->GetIdentifier()));
    open.push_back(browser);
  }
  bool DoClose(CefRefPtr<CefBrowser> browser) override {
    events.push_back("DoClose " + std::to_string(browser->GetIdentifier()));
    return do_close_answer;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    events.push_back("OnBeforeClose " +
                     std::to_string(browser->GetIdentifier()));
    // Erased before the check for empty, so the browser now closing no longer counts. With two
    // open, the first close leaves one and the loop runs on; the second ends it. Nothing else in
    // this program quits the loop, so a test has to close every browser it opens.
    std::erase_if(open, [&](auto& b) { return b->IsSame(browser); });
    if (open.empty())
      CefQuitMessageLoop();
  }

  // CefDownloadHandler:
  bool CanDownload(CefRefPtr<CefBrowser> browser,
                   const CefString& url,
                   const CefString& request_method) override {
    return allow_downloads;
  }
  void OnBeforeDownload(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefDownloadItem> download_item,
      const CefString& suggested_name,
      CefRefPtr<CefBeforeDownloadCallback> callback) override {
    events.push_back("OnBeforeDownload " + suggested_name.ToString());
    // The second argument asks for the save dialog, so the suggested name is only a proposal until
    // the user answers.
    if (continue_downloads)
      callback->Continue(suggested_name, true);
  }

  IMPLEMENT_REFCOUNTING(TestClient);
};

// Logs into |log|, when given, what it answers to CanClose and when its
// window is destroyed.
class TestWindowDelegate : public CefWindowDelegate {
 public:
  TestWindowDelegate(CefRefPtr<CefBrowserView> view,
                     std::vector<std::string>* log)
      : view_(view), log_(log) {}
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override {
    return CefSize(640, 480);
  }
  void OnWindowCreated(CefRefPtr<CefWindow> window) override {
    // A browser view creates its browser once it is added to a window, so this step also starts
    // the page.
    window->AddChildView(view_);
    window->Show();
  }
  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override {
    if (log_)
      log_->push_back("OnWindowDestroyed");
    // Releases the view along with its window instead of holding it for as long as the delegate
    // lives. CanClose uses view_ unchecked and so must come before this.
    view_ = nullptr;
  }
  bool CanClose(CefRefPtr<CefWindow> window) override {
    auto browser = view_->GetBrowser();
    // Without a browser there is nothing to wait for and the window may close. Otherwise
    // TryCloseBrowser starts the close and answers false while it is pending, so one window can
    // log "CanClose false" first and "CanClose true" later.
    const bool can_close = !browser || browser->GetHost()->TryCloseBrowser();
    if (log_)
      log_->push_back(can_close ? "CanClose true" : "CanClose false");
    return can_close;
  }

 private:
  CefRefPtr<CefBrowserView> view_;
  // Not owned, and null when nothing is to be logged. It points into the client's events, so the
  // client must outlive the windows.
  std::vector<std::string>* log_;
  IMPLEMENT_REFCOUNTING(TestWindowDelegate);
};

class TestViewDelegate : public CefBrowserViewDelegate {
 public:
  explicit TestViewDelegate(std::vector<std::string>* window_log)
      : window_log_(window_log) {}
  // When false, the popup is left to the framework, which puts it in a default window that has no
  // TestWindowDelegate and logs no window events.
  bool place_popups = true;
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override {
    if (!place_popups)
      return false;
    CefWindow::CreateTopLevelWindow(
        new TestWindowDelegate(popup_browser_view, window_log_));
    return true;
  }

 private:
  std::vector<std::string>* window_log_;
  IMPLEMENT_REFCOUNTING(TestViewDelegate);
};

enum class Hosting { kNative, kViews };

class TestApp : public CefApp, public CefBrowserProcessHandler {
 public:
  TestApp(CefRefPtr<TestClient> client, Hosting hosting)
      : client_(client), hosting_(hosting) {}
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  void OnContextInitialized() override {
    CefBrowserSettings settings;
    if (hosting_ == Hosting::kNative) {
      CefWindowInfo info;
      info.SetAsPopup(nullptr, "test");
      CefBrowserHost::CreateBrowser(info, client_.get(), "https://a.test/",
                                    settings, nullptr, nullptr);
    } else {
      // Only Views windows have these delegates, so log_window_events adds nothing under
      // Hosting::kNative. The flag is read once here and has to be set before Run.
      std::vector<std::string>* window_log =
          client_->log_window_events ? &client_->events : nullptr;
      view_delegate = new TestViewDelegate(window_log);
      auto view = CefBrowserView::CreateBrowserView(
          client_.get(), "https://a.test/", settings, nullptr, nullptr,
          view_delegate);
      CefWindow::CreateTopLevelWindow(new TestWindowDelegate(view, window_log));
    }
  }
  // Stays null under Hosting::kNative.
  CefRefPtr<TestViewDelegate> view_delegate;

 private:
  CefRefPtr<TestClient> client_;
  Hosting hosting_;
  IMPLEMENT_REFCOUNTING(TestApp);
};

// Runs the program; each test of the core derives from it.
class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine is one object shared by all tests, so what an earlier test left in it is cleared
    // first.
    engine().Reset();
    engine().SetFailureHandler(
        [](const std::string& message) { ADD_FAILURE() << message; });
    win32_shim::SetProcessArguments({"/opt/varnholt/varnholt"});
    // Counted before the client exists, so the client itself is among the objects that must be
    // gone by TearDown.
    live_before_ = cef_internal::LiveRefCountedObjects();
    client_ = new TestClient();
  }
  void TearDown() override {
    // The fixture's own reference goes first; otherwise the client would still be counted and the
    // comparison below would be one too high.
    client_ = nullptr;
    EXPECT_EQ(cef_internal::LiveRefCountedObjects(), live_before_);
    EXPECT_EQ(cef_internal::Core::Get().live_browsers(), 0);
    EXPECT_EQ(cef_internal::Core::Get().live_windows(), 0);
  }

  static ScriptedEngine& engine() { return ScriptedEngine::Get(); }

  // Runs the framework from start-up to shutdown with |hosting|'s program.
  void Run(Hosting hosting) {
    void* sandbox = cef_sandbox_info_create();
    CefMainArgs args(GetModuleHandleW(nullptr));
    {
      // The block drops the app, and with it the app's reference to the client, after CefShutdown
      // but before the sandbox information is destroyed.
      CefRefPtr<TestApp> app = new TestApp(client_, hosting);
      CefSettings settings;
      ASSERT_TRUE(CefInitialize(args, settings, app.get(), sandbox));
      // Blocks until the client quits the loop, so a test queues its steps with AddStep before it
      // calls Run.
      CefRunMessageLoop();
      CefShutdown();
    }
    cef_sandbox_info_destroy(sandbox);
  }

  // The window that shows |browser|.
  static int WindowOf(int browser) {
    // The browser must be one the engine has known; a closed one still has its record, so tests
    // can look up its window afterwards.
    return engine().browsers().at(browser).window;
  }

  // How often the core asked the engine for |name| (e.g.
  // "engine.DestroyBrowser") of the browser or window |id|.
  static int CountCalls(const std::string& name, int id) {
    int count = 0;
    // The first argument is compared as decimal text in full: id 1 matches "1" but not "12". Each
    // match adds one.
    for (const scripted::Call& call : engine().CallsNamed(name))
      count += call.args.at(0) == std::to_string(id);
    return count;
  }

  CefRefPtr<TestClient> client_;
  int live_before_ = 0;
};

// For tests that must hold in both hostings; they pass GetParam() to Run.
class CoreTest : public CoreFixture,
                 public ::testing::WithParamInterface<Hosting> {};

// Test names may hold only letters, digits and underscores, so each hosting gets a plain word.
inline std::string HostingName(const ::testing::TestParamInfo<Hosting>& info) {
  return info.param == Hosting::kNative ? "Native" : "Views";
}

}  // namespace core_test

#endif  // TESTS_PLATFORM_CORE_FIXTURE_H_
