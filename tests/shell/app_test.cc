// The application object and the Views delegates: the start address, the
// kind of window, the native window description, popups in Views mode and
// the answer to a close request.

#include <set>
#include <string>
#include <vector>

#include "platform/cef/cef_app.h"
#include "shell/app.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/rows.h"

namespace shell_test {
namespace {

using AppTest = ShellTest;

struct StartAddressCase {
  const char* name;
  // Passed to RunShell as they are, so a row can tell a missing switch from one without a value.
  std::vector<std::string> switches;
  std::string expected;  // Empty: the build's default address.
};

// ShellTest is a GoogleTest fixture already, so the parameter comes from WithParamInterface.
// TestWithParam would bring in testing::Test a second time and make the base ambiguous.
class StartAddressTest
    : public AppTest,
      public ::testing::WithParamInterface<StartAddressCase> {};

TEST_P(StartAddressTest, FirstBrowserOpensTheStartAddress) {
  // Steps have to be added before RunShell, which carries them out and returns when the shell has
  // quit. Without a step that closes the window nothing in this test would end the run.
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell(GetParam().switches), 0);

  const std::string expected =
      GetParam().expected.empty() ? kDefaultStartUrl : GetParam().expected;
  // An id of 0 means that no browser was made. The test stops here, before that id is looked up.
  ASSERT_NE(MainBrowser(), 0);
  // The engine keeps its record of a browser after it has closed, so the address can still be read
  // when the run is over.
  EXPECT_EQ(engine().browsers().at(MainBrowser()).url, expected);
}

// The two bytes C3 BC are one letter in UTF-8 and have to arrive unchanged. The literal is split
// behind them because a hex escape takes in every hex digit that follows, and the "c" of "cher" is
// one. "--url=" and a bare "--url" both count as no address.
INSTANTIATE_TEST_SUITE_P(
    Switches,
    StartAddressTest,
    ::testing::Values(
        StartAddressCase{"Absent", {}, ""},
        StartAddressCase{"EmptyValue", {"--url="}, ""},
        StartAddressCase{"NoValue", {"--url"}, ""},
        StartAddressCase{"Given",
                         {"--url=https://example.org/a?b=c&d=e#f"},
                         "https://example.org/a?b=c&d=e#f"},
        // Taken verbatim: no trimming, no scheme added, no validation.
        StartAddressCase{"Verbatim", {"--url= example.org "}, " example.org "},
        StartAddressCase{"NotAnAddress",
                         {"--url=not an address"},
                         "not an address"},
        StartAddressCase{"NonAscii",
                         {"--url=https://b\xC3\xBC"
                          "cher.example/"},
                         "https://b\xC3\xBC"
                         "cher.example/"},
        StartAddressCase{"ViewsGiven",
                         {"--use-views", "--url=https://example.org/"},
                         "https://example.org/"},
        StartAddressCase{"ViewsAbsent", {"--use-views"}, ""}),
    test_support::RowName());

struct WindowKindCase {
  const char* name;
  std::vector<std::string> switches;
  bool views;
};

class WindowKindTest : public AppTest,
                       public ::testing::WithParamInterface<WindowKindCase> {};

TEST_P(WindowKindTest, UseViewsIsTestedForPresenceOnly) {
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell(GetParam().switches), 0);

  ASSERT_NE(MainBrowser(), 0);
  const scripted::WindowState& window = WindowStateOf(MainBrowser());
  // The record tells what kind of window came out, and the two counts below tell which call made
  // it.
  EXPECT_EQ(window.params.kind, GetParam().views
                                    ? cef_engine::WindowKind::kViews
                                    : cef_engine::WindowKind::kNative);
  // Both calls are counted, so a run that makes a browser in each way fails even if the main
  // window is of the right kind.
  EXPECT_EQ(engine().CountCalls("CreateBrowserView"), GetParam().views ? 1 : 0);
  EXPECT_EQ(engine().CountCalls("CreateBrowser"), GetParam().views ? 0 : 1);
}

// The value is never read: "false", "0" and an empty one still turn Views on. To get a native
// window the switch has to be left out.
INSTANTIATE_TEST_SUITE_P(
    Switches,
    WindowKindTest,
    ::testing::Values(WindowKindCase{"Absent", {}, false},
                      WindowKindCase{"Present", {"--use-views"}, true},
                      WindowKindCase{"False", {"--use-views=false"}, true},
                      WindowKindCase{"Zero", {"--use-views=0"}, true},
                      WindowKindCase{"Empty", {"--use-views="}, true},
                      WindowKindCase{"OtherSwitchOnly", {"--views"}, false}),
    test_support::RowName());

TEST_F(AppTest, NativeWindowIsAVisiblePopupCaptionedVarnholtAtDefaultBounds) {
  // Looked at from inside a step, while the window is still open. Closing comes last, since it
  // leads to the end of the run.
  engine().AddStep([] {
    EXPECT_TRUE(WindowStateOf(MainBrowser()).shown);
    EXPECT_TRUE(engine().browsers().at(MainBrowser()).focused);
    CloseWindowOf(MainBrowser());
  });

  EXPECT_EQ(RunShell({}), 0);

  // What the shell handed to the framework, member by member.
  const auto create = engine().CallsNamed("CreateBrowser");
  // Guards the access to create[0] below, which would be out of range if the call had not been
  // made.
  ASSERT_EQ(create.size(), 1u);
  // The four bounds carry the lowest 32-bit integer, which the window below reports as default
  // position and default size. The size of the settings is computed here, so the expectation
  // follows the struct if it grows.
  EXPECT_EQ(
      create[0].args,
      (std::vector<std::string>{
          "ex_style=0x00000000", "window_name=varnholt", "style=0x16CF0000",
          "x=-2147483648", "y=-2147483648", "width=-2147483648",
          "height=-2147483648", "parent_window=null", "menu=null",
          "windowless_rendering_enabled=0", "shared_texture_enabled=0",
          "external_begin_frame_enabled=0", "window=null", "client=set",
          "url=" + std::string(kDefaultStartUrl),
          "settings_size=" + std::to_string(sizeof(CefBrowserSettings)),
          "extra_info=null", "request_context=null"}));

  // And the window the framework made of it.
  const scripted::WindowState& window = WindowStateOf(MainBrowser());
  // The same facts once more after the framework has read them. A member that was passed correctly
  // but understood differently passes the check above and fails here.
  EXPECT_EQ(window.params.title, u"varnholt");
  EXPECT_EQ(window.params.style, 0x16CF0000u);
  EXPECT_EQ(window.params.ex_style, 0u);
  EXPECT_FALSE(window.params.has_parent);
  EXPECT_TRUE(window.params.use_default_position);
  EXPECT_TRUE(window.params.use_default_size);
}

TEST_F(AppTest, ViewsWindowIs800By600ShownAndFocused) {
  // Size, visibility and focus are read during the run, before the window is asked to close.
  engine().AddStep([] {
    const scripted::WindowState& window = WindowStateOf(MainBrowser());
    EXPECT_EQ(window.params.kind, cef_engine::WindowKind::kViews);
    EXPECT_EQ(window.params.width, 800);
    EXPECT_EQ(window.params.height, 600);
    EXPECT_TRUE(window.shown);
    // Compared as a whole list, so a second browser in the same window would fail as well.
    EXPECT_EQ(window.browsers, std::vector<BrowserId>{MainBrowser()});
    EXPECT_TRUE(engine().browsers().at(MainBrowser()).focused);
    CloseWindowOf(MainBrowser());
  });

  EXPECT_EQ(RunShell({"--use-views"}), 0);

  const auto create = engine().CallsNamed("CreateBrowserView");
  ASSERT_EQ(create.size(), 1u);
  // Unlike the native call, this one carries no caption, style or bounds. The 800 by 600 seen
  // above are what ShellWindowDelegate returns as its preferred size, tested further down.
  EXPECT_EQ(create[0].args,
            (std::vector<std::string>{
                "client=set", "url=" + std::string(kDefaultStartUrl),
                "settings_size=" + std::to_string(sizeof(CefBrowserSettings)),
                "extra_info=null", "request_context=null", "delegate=set"}));
  // The order counts as much as the calls: the view is put into the window before that is shown,
  // and focus is requested last.
  EXPECT_EQ(CallSequence({"AddChildView", "Show", "RequestFocus"}),
            (std::vector<std::string>{"AddChildView", "Show", "RequestFocus"}));
}

// A popup, a popup of that popup, and a second popup of the main browser:
// each gets a Views window of its own, like the first.
TEST_F(AppTest, ViewsPopupsGetWindowsOfTheirOwn) {
  // Static, so that the steps can share the ids without capturing them. They are reset because
  // statics keep their values if the test is repeated in one process.
  static BrowserId popup, popup_of_popup, second_popup;
  popup = popup_of_popup = second_popup = 0;
  engine().AddStep([] {
    popup = engine().PageOpensPopup(MainBrowser(), "https://example.org/1");
  });
  // A step of its own, because it needs the id that the step before has stored.
  engine().AddStep([] {
    popup_of_popup = engine().PageOpensPopup(popup, "https://example.org/2");
  });
  engine().AddStep([] {
    second_popup =
        engine().PageOpensPopup(MainBrowser(), "https://example.org/3");
  });
  engine().AddStep([] {
    // These end only this step if a popup is missing, before an id of 0 is used to look up a
    // window.
    ASSERT_NE(popup, 0);
    ASSERT_NE(popup_of_popup, 0);
    ASSERT_NE(second_popup, 0);
    std::vector<WindowId> windows;
    for (BrowserId browser :
         {MainBrowser(), popup, popup_of_popup, second_popup}) {
      const scripted::WindowState& window = WindowStateOf(browser);
      EXPECT_EQ(window.params.kind, cef_engine::WindowKind::kViews);
      EXPECT_EQ(window.params.width, 800);
      EXPECT_EQ(window.params.height, 600);
      EXPECT_TRUE(window.shown);
      EXPECT_EQ(window.browsers, std::vector<BrowserId>{browser});
      windows.push_back(WindowOf(browser));
    }
    // A set drops duplicates, so four ids remain only if no two browsers share a window.
    EXPECT_EQ(std::set<WindowId>(windows.begin(), windows.end()).size(), 4u);
    EXPECT_EQ(engine().browsers().at(popup_of_popup).url,
              "https://example.org/2");
  });
  // The pointer is captured and not the id, which is still 0 while the steps are being added; it
  // is read when the step runs. The pointers stay valid because the ids are static. The main
  // window closes after the three popups.
  for (const BrowserId* browser : {&second_popup, &popup_of_popup, &popup}) {
    engine().AddStep([browser] { CloseWindowOf(*browser); });
  }
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell({"--use-views"}), 0);
  // Four windows have closed by now, but only the last one may ask the loop to quit.
  EXPECT_EQ(engine().quit_requests(), 1);
}

// The delegate is called directly with a view made by hand, in place of a popup opened by a page.
TEST_F(AppTest, DeveloperToolsPopupIsPlacedLikeAnyOther) {
  engine().AddStep([] {
    CefRefPtr<CefBrowserView> tools = CefBrowserView::CreateBrowserView(
        ShellClient::GetInstance(), "devtools://devtools/inspector.html",
        CefBrowserSettings(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(tools);
    CefRefPtr<ShellBrowserViewDelegate> delegate(new ShellBrowserViewDelegate);
    // No opener is given, and the last argument marks the popup as developer tools. A result of
    // true tells CEF that the popup has been placed, so CEF does not make a window for it.
    EXPECT_TRUE(delegate->OnPopupBrowserViewCreated(nullptr, tools, true));
    // A view has a window only once it has been added to one, and its browser is made at that
    // point. Both are therefore checked before the window's state is looked up.
    ASSERT_TRUE(tools->GetWindow());
    ASSERT_TRUE(tools->GetBrowser());
    const scripted::WindowState& window =
        WindowStateOf(tools->GetBrowser()->GetIdentifier());
    EXPECT_EQ(window.params.kind, cef_engine::WindowKind::kViews);
    EXPECT_EQ(window.params.width, 800);
    EXPECT_EQ(window.params.height, 600);
    EXPECT_TRUE(window.shown);
    // Closed here so that only the main window is left for the next step.
    tools->GetWindow()->Close();
  });
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell({"--use-views"}), 0);
}

// The page's unload handler decides: the first request is refused while
// the page is asked, a page that stays keeps the window, and a page that
// agrees lets it close.
TEST_F(AppTest, ViewsWindowClosesOnlyWhenTheBrowserHostAllows) {
  // With hold set, a close request stays open until AnswerUnload is called. The steps can then
  // look at the window between the question and the answer.
  engine().SetUnloadBehaviour(/*proceed=*/true, /*hold=*/true);
  engine().AddStep([] { CloseWindowOf(MainBrowser()); });
  engine().AddStep([] {
    // The close request has been made, but the page has not answered yet, so the window has to be
    // there still. The answer is then no.
    EXPECT_FALSE(WindowStateOf(MainBrowser()).destroyed);
    engine().AnswerUnload(MainBrowser(), false);
  });
  engine().AddStep([] {
    // After the refusal window and browser both live on and nothing has asked to quit. The second
    // request starts the question anew; the first answer does not count for it.
    EXPECT_FALSE(WindowStateOf(MainBrowser()).destroyed);
    EXPECT_FALSE(engine().browsers().at(MainBrowser()).destroyed);
    EXPECT_EQ(engine().quit_requests(), 0);
    CloseWindowOf(MainBrowser());
  });
  engine().AddStep([] { engine().AnswerUnload(MainBrowser(), true); });

  EXPECT_EQ(RunShell({"--use-views"}), 0);

  EXPECT_TRUE(WindowStateOf(MainBrowser()).destroyed);
  // Two requests from the user make at least two calls. The lower bound leaves room for another
  // one while the agreed closing is carried out.
  EXPECT_GE(engine().CountCalls("TryCloseBrowser"), 2);
  EXPECT_EQ(engine().quit_requests(), 1);
}

struct OneOfTwoCase {
  const char* name;
  std::vector<std::string> switches;
  // Whether the page the engine's browser closes is the popup or its
  // opener.
  bool close_popup;
};

// Runs the same check for native and for Views windows, and with the popup as well as with its
// opener closing first.
class OneOfTwoTest : public AppTest,
                     public ::testing::WithParamInterface<OneOfTwoCase> {};

// A page that the engine's browser closed itself takes only its own window:
// the other browser runs on in its window, the loop with it, until the user
// closes that too.
TEST_P(OneOfTwoTest, PageClosedByTheBrowserLeavesTheOtherRunning) {
  // Shared by the steps as in the popup test above. The assignments that follow are needed because
  // all four rows run through the same statics.
  static BrowserId closed, other;
  closed = other = 0;
  static bool close_popup;
  close_popup = GetParam().close_popup;
  engine().AddStep([] {
    const BrowserId popup =
        engine().PageOpensPopup(MainBrowser(), "https://example.org/p");
    ASSERT_NE(popup, 0);
    // Both ids are stored before the page is closed, since the next step needs them to tell the
    // two windows apart.
    closed = close_popup ? popup : MainBrowser();
    other = close_popup ? MainBrowser() : popup;
    engine().BrowserClosesPage(closed);
  });
  engine().AddStep([] {
    ASSERT_NE(other, 0);
    EXPECT_TRUE(WindowStateOf(closed).destroyed);
    EXPECT_FALSE(engine().browsers().at(other).destroyed);
    EXPECT_FALSE(WindowStateOf(other).destroyed);
    EXPECT_TRUE(WindowStateOf(other).shown);
    // One browser and one window are left, with no request to quit. In the opener rows the main
    // browser is the one that has gone, so quitting depends on the last browser and not on the
    // first.
    EXPECT_EQ(engine().LiveBrowsers(), 1);
    EXPECT_EQ(engine().LiveWindows(), 1);
    EXPECT_EQ(engine().quit_requests(), 0);
    // The browser left still shows pages and closes as usual.
    engine().PageSetsTitle(other, u"Still here");
    EXPECT_EQ(WindowStateOf(other).title, u"Still here");
    CloseWindowOf(other);
  });

  EXPECT_EQ(RunShell(GetParam().switches), 0);

  EXPECT_EQ(engine().quit_requests(), 1);
  // The one request comes from the user's close at the end. Closing the first page must not have
  // asked this one whether it wants to go.
  EXPECT_EQ(engine().browsers().at(other).unload_requests, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    OneOfTwoTest,
    ::testing::Values(OneOfTwoCase{"NativePopup", {}, true},
                      OneOfTwoCase{"NativeOpener", {}, false},
                      OneOfTwoCase{"ViewsPopup", {"--use-views"}, true},
                      OneOfTwoCase{"ViewsOpener", {"--use-views"}, false}),
    test_support::RowName());

using DelegateTest = ShellObjectTest;

// A browser view double: no window, and a browser or none.
class FakeBrowserView : public CefBrowserView {
 public:
  // The browser may be null, which stands for a view that has none.
  explicit FakeBrowserView(CefRefPtr<CefBrowser> browser) : browser_(browser) {}

  // CefView:
  CefRefPtr<CefBrowserView> AsBrowserView() override { return this; }
  CefRefPtr<CefWindow> GetWindow() override { return nullptr; }
  CefRefPtr<CefViewDelegate> GetDelegate() override { return nullptr; }
  void RequestFocus() override {}
  CefSize GetSize() override { return CefSize(); }
  // CefBrowserView:
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }

 private:
  // Private, so the object can be destroyed only by releasing its last reference; a direct delete
  // from outside or an instance on the stack does not compile.
  ~FakeBrowserView() override = default;

  CefRefPtr<CefBrowser> browser_;

  // Adds the reference count and its methods. The tests below use HasOneRef to see whether a
  // delegate still holds the view.
  IMPLEMENT_REFCOUNTING(FakeBrowserView);
};

struct CanCloseCase {
  const char* name;
  bool has_browser;
  bool try_close_answer;
  bool expected;
};

class CanCloseTest : public DelegateTest,
                     public ::testing::WithParamInterface<CanCloseCase> {};

TEST_P(CanCloseTest, AnswersTryCloseBrowserOrTrueWithoutBrowser) {
  // Stays null in the row without a browser. The delegate then has nobody to ask and has to allow
  // the close, or such a window could not be closed.
  CefRefPtr<FakeBrowser> browser;
  if (GetParam().has_browser)
    browser = new FakeBrowser(1, GetParam().try_close_answer);
  CefRefPtr<ShellWindowDelegate> delegate(
      new ShellWindowDelegate(new FakeBrowserView(browser)));

  EXPECT_EQ(delegate->CanClose(nullptr), GetParam().expected);
  if (browser) {
    // Exactly one call is expected: TryCloseBrowser also starts the closing of the browser, so
    // asking twice for one answer would not be harmless.
    EXPECT_EQ(browser->try_close_calls(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers,
    CanCloseTest,
    ::testing::Values(CanCloseCase{"HostAllows", true, true, true},
                      CanCloseCase{"HostRefuses", true, false, false},
                      CanCloseCase{"NoBrowser", false, false, true}),
    test_support::RowName());

TEST_F(DelegateTest, WindowDelegateKeepsItsViewUntilTheWindowIsDestroyed) {
  CefRefPtr<FakeBrowserView> view(new FakeBrowserView(nullptr));
  CefRefPtr<ShellWindowDelegate> delegate(new ShellWindowDelegate(view));
  // The test holds one reference itself, so a count other than one means that the delegate has
  // taken another.
  EXPECT_FALSE(view->HasOneRef());
  EXPECT_EQ(delegate->GetPreferredSize(nullptr), CefSize(800, 600));
  // The size is the same with and without a view passed in, so the argument plays no part in it.
  EXPECT_EQ(delegate->GetPreferredSize(view), CefSize(800, 600));

  // The delegate is still alive at this point. The view can be free afterwards only because
  // OnWindowDestroyed lets go of it.
  delegate->OnWindowDestroyed(nullptr);
  EXPECT_TRUE(view->HasOneRef());
}

TEST_F(DelegateTest, DestroyedDelegateReleasesItsView) {
  CefRefPtr<FakeBrowserView> view(new FakeBrowserView(nullptr));
  CefRefPtr<ShellWindowDelegate> delegate(new ShellWindowDelegate(view));
  // The last reference goes without OnWindowDestroyed ever being called, as for a delegate that
  // never got a window. The destructor has to release the view then.
  delegate = nullptr;
  EXPECT_TRUE(view->HasOneRef());
}

TEST_F(DelegateTest, AppIsItsOwnBrowserProcessHandler) {
  CefRefPtr<ShellApp> app(new ShellApp);
  CefRefPtr<CefBrowserProcessHandler> handler = app->GetBrowserProcessHandler();
  // Both sides are brought to the same base type first, because the bases of one object can have
  // different addresses.
  EXPECT_EQ(handler.get(), static_cast<CefBrowserProcessHandler*>(app.get()));
}

TEST_F(DelegateTest, DefaultClientIsTheClientWhileItLives) {
  CefRefPtr<ShellApp> app(new ShellApp);
  // Null is the valid answer before a client exists, so callers have to expect it.
  EXPECT_EQ(app->GetDefaultClient(), nullptr);

  // The client is not handed to the app; its being alive is enough for GetDefaultClient to find
  // it.
  CefRefPtr<ShellClient> client(new ShellClient(false));
  {
    // The inner block ends the life of this pointer. That the count is back to one afterwards
    // shows that the app holds no reference of its own, which would keep the client alive.
    CefRefPtr<CefClient> default_client = app->GetDefaultClient();
    EXPECT_EQ(default_client.get(), static_cast<CefClient*>(client.get()));
    EXPECT_FALSE(client->HasOneRef());
  }
  EXPECT_TRUE(client->HasOneRef());

  // Destroys the client. The app has to answer null again from here on and not with a pointer to
  // the object that has gone.
  client = nullptr;
  EXPECT_EQ(app->GetDefaultClient(), nullptr);
}

}  // namespace
}  // namespace shell_test
