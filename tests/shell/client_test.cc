// The client: the browsers it tracks, the end of the message loop after the
// last one, its handler answers, its reference count and the process-wide
// instance.

#include <string>
#include <vector>

#include "tests/shell/shell_test_support.h"
#include "tests/support/rows.h"

namespace shell_test {
namespace {

// Browsers of a run: the main browser, its popup, and the popup's popup.
enum Opened { kMain, kPopup, kPopupOfPopup };

// One row of the closing table. The values in order index the stored browser ids and name each of
// the three browsers once.
struct CloseOrderCase {
  const char* name;
  bool views;
  std::vector<Opened> order;
};

class CloseOrderTest : public ShellTest,
                       public ::testing::WithParamInterface<CloseOrderCase> {
 protected:
  // The array is static so that the steps, which capture at most one enum value, can reach the ids
  // without holding the test object.
  static BrowserId opened_[3];
};

BrowserId CloseOrderTest::opened_[3];

// The loop goes on while any browser is open, whichever closes first, and
// ends once, after the last.
TEST_P(CloseOrderTest, LoopEndsAfterTheLastBrowserHasClosed) {
  // The array is shared by all rows, so ids from the previous row are cleared before the steps
  // fill it again.
  opened_[kMain] = opened_[kPopup] = opened_[kPopupOfPopup] = 0;
  engine().AddStep([] {
    opened_[kMain] = MainBrowser();
    opened_[kPopup] =
        engine().PageOpensPopup(opened_[kMain], "https://example.org/popup");
  });
  engine().AddStep([] {
    opened_[kPopupOfPopup] =
        engine().PageOpensPopup(opened_[kPopup], "https://example.org/inner");
  });
  const std::vector<Opened>& order = GetParam().order;
  for (size_t i = 0; i < order.size(); ++i) {
    // Copied by value into the steps, because they run inside RunShell, long after this loop
    // variable has gone.
    const Opened closing = order[i];
    const bool last = i + 1 == order.size();
    engine().AddStep([closing] {
      ASSERT_NE(opened_[closing], 0);
      CloseWindowOf(opened_[closing]);
    });
    // The last close ends the message loop, so no checking step follows it. Three browsers give
    // five steps here: close, check, close, check, close.
    if (last)
      break;
    // The check is a separate step so that the close requested before it can complete. As long as
    // one browser is open there must be no quit request and the client must still exist.
    engine().AddStep([closing] {
      EXPECT_TRUE(engine().browsers().at(opened_[closing]).destroyed);
      EXPECT_EQ(engine().quit_requests(), 0);
      EXPECT_NE(ShellClient::GetInstance(), nullptr);
    });
  }

  std::vector<std::string> switches;
  if (GetParam().views)
    switches.push_back("--use-views");
  EXPECT_EQ(RunShell(switches), 0);

  EXPECT_EQ(engine().quit_requests(), 1);
  EXPECT_EQ(engine().LiveBrowsers(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Orders,
    CloseOrderTest,
    ::testing::Values(
        CloseOrderCase{"NativeNewestFirst",
                       false,
                       {kPopupOfPopup, kPopup, kMain}},
        CloseOrderCase{"NativeMainFirst",
                       false,
                       {kMain, kPopup, kPopupOfPopup}},
        CloseOrderCase{"NativeMiddleFirst",
                       false,
                       {kPopup, kMain, kPopupOfPopup}},
        CloseOrderCase{"ViewsNewestFirst",
                       true,
                       {kPopupOfPopup, kPopup, kMain}},
        CloseOrderCase{"ViewsMainFirst", true, {kMain, kPopupOfPopup, kPopup}}),
    test_support::RowName());

// The close starts from the page and not from the window, and the run must still end with a single
// quit request.
TEST_F(ShellTest, PageClosingItselfEndsTheRun) {
  engine().AddStep([] { engine().PageClosesItself(MainBrowser()); });

  EXPECT_EQ(RunShell({}), 0);
  EXPECT_EQ(engine().quit_requests(), 1);
}

using ClientTest = ShellObjectTest;

// One event of a browser's life, as the framework reports it to the client.
struct LifeEvent {
  enum Kind { kCreated, kClosed } kind;
  int browser;  // Browsers with equal numbers are the same browser.
  // The total number of quit calls since the test began, not the number caused by this event.
  int quits_after;
};

struct TrackingCase {
  const char* name;
  std::vector<LifeEvent> events;
};

class TrackingTest : public ClientTest,
                     public ::testing::WithParamInterface<TrackingCase> {};

// Each event gets a fresh double, so the client must compare browsers with
// IsSame rather than by pointer.
TEST_P(TrackingTest, QuitsWheneverTheListIsEmptyAfterAClose) {
  CefRefPtr<ShellClient> client(new ShellClient(false));
  for (const LifeEvent& event : GetParam().events) {
    CefRefPtr<FakeBrowser> browser(new FakeBrowser(event.browser));
    if (event.kind == LifeEvent::kCreated) {
      client->OnAfterCreated(browser);
    } else {
      // False lets the framework go on with the close. The browser leaves the list in
      // OnBeforeClose, so the count below is read after that call.
      EXPECT_FALSE(client->DoClose(browser));
      client->OnBeforeClose(browser);
    }
    EXPECT_EQ(engine().CountCalls("CefQuitMessageLoop"), event.quits_after)
        << (event.kind == LifeEvent::kCreated ? "created " : "closed ")
        << event.browser;
  }
}

constexpr auto kCreated = LifeEvent::kCreated;
constexpr auto kClosed = LifeEvent::kClosed;

// Closing unlisted browser 9 while 1 is listed leaves the total at 0. In "AlreadyEmpty" the same
// close finds an empty list and gives 1, and the two closes of browser 1 then give 2 and 3. In
// "ListedTwice" the first close leaves one entry, so the quit comes with the second.
INSTANTIATE_TEST_SUITE_P(
    Sequences,
    TrackingTest,
    ::testing::Values(
        TrackingCase{"OneBrowser", {{kCreated, 1, 0}, {kClosed, 1, 1}}},
        TrackingCase{"PopupClosedFirst",
                     {{kCreated, 1, 0},
                      {kCreated, 2, 0},
                      {kClosed, 2, 0},
                      {kClosed, 1, 1}}},
        TrackingCase{"MainClosedFirst",
                     {{kCreated, 1, 0},
                      {kCreated, 2, 0},
                      {kClosed, 1, 0},
                      {kClosed, 2, 1}}},
        TrackingCase{"UnlistedWhileOthersListed",
                     {{kCreated, 1, 0}, {kClosed, 9, 0}, {kClosed, 1, 1}}},
        // Every close that finds the list empty quits again.
        TrackingCase{"AlreadyEmpty",
                     {{kClosed, 9, 1},
                      {kCreated, 1, 1},
                      {kClosed, 1, 2},
                      {kClosed, 1, 3}}},
        // Only the first matching entry goes.
        TrackingCase{"ListedTwice",
                     {{kCreated, 1, 0},
                      {kCreated, 1, 0},
                      {kClosed, 1, 0},
                      {kClosed, 1, 1}}}),
    test_support::RowName());

TEST_F(ClientTest, ListHoldsOneReferencePerBrowserUntilItCloses) {
  CefRefPtr<ShellClient> client(new ShellClient(false));
  CefRefPtr<FakeBrowser> first(new FakeBrowser(1));
  CefRefPtr<FakeBrowser> second(new FakeBrowser(2));
  client->OnAfterCreated(first);
  client->OnAfterCreated(second);
  // Each double now has two references, the test's own and the one in the client's list.
  EXPECT_FALSE(first->HasOneRef());
  EXPECT_FALSE(second->HasOneRef());

  client->OnBeforeClose(first);
  // Closing the first browser must release that entry alone; the second stays referenced by the
  // list.
  EXPECT_TRUE(first->HasOneRef());
  EXPECT_FALSE(second->HasOneRef());

  // Destruction drops the browsers still listed.
  client = nullptr;
  EXPECT_TRUE(second->HasOneRef());
  EXPECT_EQ(engine().CountCalls("CefQuitMessageLoop"), 0)
      << "destruction must not end the loop";
}

TEST_F(ClientTest, HandsItselfOutForItsFourHandlersWithOneReferenceEach) {
  CefRefPtr<ShellClient> client(new ShellClient(false));
  ASSERT_TRUE(client->HasOneRef());

  // The handler is taken by value, so the lambda owns the reference that the getter returned.
  // Setting it to null gives that reference back early enough for the count to be checked before
  // the lambda returns.
  auto expect_self = [&client](auto handler, const char* name) {
    ASSERT_TRUE(handler) << name;
    // The four getters return different base types. Casting back to ShellClient gives the address
    // of the whole object, which can be compared with the client pointer.
    EXPECT_EQ(dynamic_cast<ShellClient*>(handler.get()), client.get()) << name;
    EXPECT_FALSE(client->HasOneRef()) << name;
    handler = nullptr;
    EXPECT_TRUE(client->HasOneRef()) << name;
  };
  expect_self(client->GetDisplayHandler(), "display");
  expect_self(client->GetDownloadHandler(), "download");
  expect_self(client->GetLifeSpanHandler(), "life span");
  expect_self(client->GetLoadHandler(), "load");

  // Two calls, two references.
  auto display = client->GetDisplayHandler();
  auto load = client->GetLoadHandler();
  display = nullptr;
  EXPECT_FALSE(client->HasOneRef());
  load = nullptr;
  EXPECT_TRUE(client->HasOneRef());

  // Calling through the base class uses virtual dispatch, as the framework does, so an override in
  // the client would show up here.
  CefClient& as_client = *client;
  EXPECT_FALSE(as_client.GetAudioHandler());
  EXPECT_FALSE(as_client.GetCommandHandler());
  EXPECT_FALSE(as_client.GetContextMenuHandler());
  EXPECT_FALSE(as_client.GetDialogHandler());
  EXPECT_FALSE(as_client.GetDragHandler());
  EXPECT_FALSE(as_client.GetFindHandler());
  EXPECT_FALSE(as_client.GetFocusHandler());
  EXPECT_FALSE(as_client.GetFrameHandler());
  EXPECT_FALSE(as_client.GetPermissionHandler());
  EXPECT_FALSE(as_client.GetJSDialogHandler());
  EXPECT_FALSE(as_client.GetKeyboardHandler());
  EXPECT_FALSE(as_client.GetPrintHandler());
  EXPECT_FALSE(as_client.GetRenderHandler());
  EXPECT_FALSE(as_client.GetRequestHandler());
  EXPECT_FALSE(as_client.OnProcessMessageReceived(nullptr, nullptr,
                                                  PID_RENDERER, nullptr));
  // None of the calls above may leave a reference behind.
  EXPECT_TRUE(client->HasOneRef());
}

// A browser double that notes what GetInstance answers while the client
// that lists it is being destroyed.
class WitnessBrowser : public FakeBrowser {
 public:
  // Both pointers refer to variables of the caller, which must outlive this double because its
  // destructor writes through them.
  WitnessBrowser(bool* destroyed, ShellClient** instance_seen)
      : FakeBrowser(1), destroyed_(destroyed), instance_seen_(instance_seen) {}

 private:
  // Runs when the last reference goes. If that is the one in the client's list, GetInstance is
  // sampled in the middle of the client's destruction.
  ~WitnessBrowser() override {
    *destroyed_ = true;
    *instance_seen_ = ShellClient::GetInstance();
  }

  bool* destroyed_;
  ShellClient** instance_seen_;
};

TEST_F(ClientTest, InstanceFollowsTheClientsLifeWithoutAddingReferences) {
  EXPECT_EQ(ShellClient::GetInstance(), nullptr);

  // A raw pointer is used so that the test controls the count by hand. It starts at zero, and
  // neither the constructor nor GetInstance may raise it.
  ShellClient* client = new ShellClient(true);
  EXPECT_EQ(ShellClient::GetInstance(), client);
  EXPECT_FALSE(client->HasAtLeastOneRef());

  client->AddRef();
  client->AddRef();
  EXPECT_EQ(ShellClient::GetInstance(), client);
  EXPECT_FALSE(client->HasOneRef());

  bool browser_destroyed = false;
  // Starts as the client, not null, so that finding null at the end proves that the witness
  // destructor wrote it.
  ShellClient* instance_seen = client;
  // The test keeps no reference to the new browser, so the client's list alone keeps it alive.
  client->OnAfterCreated(
      new WitnessBrowser(&browser_destroyed, &instance_seen));

  // Release returns true only when the count reaches zero. Here it goes from two to one, so the
  // client and its browser live on; the next Release deletes the client, and the pointer must not
  // be followed after that.
  EXPECT_FALSE(client->Release());
  EXPECT_TRUE(client->HasOneRef());
  EXPECT_FALSE(browser_destroyed);
  EXPECT_TRUE(client->Release());

  // The instance was gone before the listed browser was released.
  EXPECT_TRUE(browser_destroyed);
  EXPECT_EQ(instance_seen, nullptr);
  EXPECT_EQ(ShellClient::GetInstance(), nullptr);
}

TEST_F(ShellTest, InstanceExistsOnlyWhileTheFrameworkServesTheClient) {
  static ShellClient* during = nullptr;
  during = nullptr;
  engine().AddStep([] {
    during = ShellClient::GetInstance();
    CloseWindowOf(MainBrowser());
  });

  EXPECT_EQ(ShellClient::GetInstance(), nullptr);
  EXPECT_EQ(RunShell({}), 0);
  // The client has been destroyed by now, so the saved pointer is compared with null but never
  // dereferenced.
  EXPECT_NE(during, nullptr);
  // TearDown checks that it is gone afterwards.
}

}  // namespace
}  // namespace shell_test
