// What the client does with what pages report: titles become captions, a
// failed load becomes the error page, downloads go on with the save dialog.

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "platform/cef/cef_parser.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/rows.h"

namespace shell_test {
namespace {

// Marks a page the client built itself: HTML carried as base64 in a data: URI. Both the check and
// the cut in DecodePage rely on this exact text, so a change of the page's MIME type or encoding
// has to be made here too.
constexpr char kPagePrefix[] = "data:text/html;base64,";

// The bytes a data: URI of the error page carries; empty with a failure
// when it is not one.
std::string DecodePage(const std::string& uri) {
  // Searching backwards from position 0 can match only at the start, which makes this a
  // starts-with test. ADD_FAILURE records the failure without returning, as a function that
  // returns a value needs, so the caller goes on and compares an empty string.
  if (uri.rfind(kPagePrefix, 0) != 0) {
    ADD_FAILURE() << "not an HTML data: URI: " << uri;
    return std::string();
  }
  // sizeof counts the terminating NUL, hence the minus one: 23 - 1 = 22 characters are skipped.
  const std::string escaped = uri.substr(sizeof(kPagePrefix) - 1);
  // The percent escapes go first, since the payload carries base64's own + / = as %2B %2F %3D and
  // the base64 decoder needs the plain characters.
  return CefBase64Decode(CefURIDecode(escaped, false));
}

// ------------------------------------------------------------- Error page

struct ErrorPageCase {
  const char* name;
  // Cast to the framework's error type for the call; the page shows it as a signed decimal.
  int code;
  std::u16string text;
  std::string url;  // UTF-8.
  // The whole page expected after decoding, as UTF-8 bytes with the markup in the URL and the text
  // already escaped.
  std::string page;
};

class ErrorPageTest : public ShellObjectTest,
                      public ::testing::WithParamInterface<ErrorPageCase> {};

// Calls the client directly with doubles, so the page is checked byte for byte without a run of
// the shell.
TEST_P(ErrorPageTest, FailedFrameLoadsExactlyTheErrorPage) {
  CefRefPtr<ShellClient> client(new ShellClient(false));
  CefRefPtr<FakeFrame> frame(new FakeFrame(0));

  client->OnLoadError(new FakeBrowser(1), frame,
                      static_cast<cef_errorcode_t>(GetParam().code),
                      CefString(GetParam().text), CefString(GetParam().url));

  // Fatal on a mismatch, because the next line indexes the first load. Exactly one also rules out
  // a page that is loaded twice.
  ASSERT_EQ(frame->loads().size(), 1u);
  EXPECT_EQ(DecodePage(frame->loads()[0]), GetParam().page);
  // The client is still alive here, so a single reference shows that it kept none to the frame
  // after the call.
  EXPECT_TRUE(frame->HasOneRef());
}

// Joins adjacent string literals, so each argument has to be a literal, the code included. The
// arguments are pasted as they stand: a row must pass its URL and text in their escaped form.
#define PAGE(url, text, code)                                 \
  "<html><body bgcolor=\"white\"><h2>Failed to load URL " url \
  " with "                                                    \
  "error " text " (" code ").</h2></body></html>"

// Rows cover the ends of the 32-bit code range, missing text, markup and non-ASCII input. An
// ampersand is escaped even where it already begins an entity, so "&amp;" becomes "&amp;amp;",
// while single quotes stay as they are. The UTF-8 literals are split after an escape where a hex
// digit follows: in "\xBC" "cher" the c would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Pages,
    ErrorPageTest,
    ::testing::Values(
        ErrorPageCase{
            "NameNotResolved", -105, u"net::ERR_NAME_NOT_RESOLVED",
            "https://app.example/",
            PAGE("https://app.example/", "net::ERR_NAME_NOT_RESOLVED", "-105")},
        // " with error " and " (" meet: two spaces.
        ErrorPageCase{"AbsentText", -2, u"", "http://127.0.0.1:9/",
                      PAGE("http://127.0.0.1:9/", "", "-2")},
        ErrorPageCase{"PositiveCode", 404, u"Not Found", "https://a.example/",
                      PAGE("https://a.example/", "Not Found", "404")},
        ErrorPageCase{"ZeroCode", 0, u"none", "https://a.example/",
                      PAGE("https://a.example/", "none", "0")},
        ErrorPageCase{"MostNegativeCode", INT32_MIN, u"x", "https://a.example/",
                      PAGE("https://a.example/", "x", "-2147483648")},
        ErrorPageCase{"MostPositiveCode", INT32_MAX, u"x", "https://a.example/",
                      PAGE("https://a.example/", "x", "2147483647")},
        // Markup from outside shows as text and never acts.
        ErrorPageCase{
            "MarkupInUrl", -105, u"e",
            "https://e.example/?a=1&b=<script>alert(\"x\")</script>",
            PAGE(
                "https://e.example/?a=1&amp;b=&lt;script&gt;alert(&quot;x&quot;"
                ")&lt;/script&gt;",
                "e",
                "-105")},
        ErrorPageCase{
            "MarkupInText", -2, u"<img src=x onerror='f()'> & \"q\" &amp;",
            "https://a.example/",
            PAGE(
                "https://a.example/",
                "&lt;img src=x onerror='f()'&gt; &amp; &quot;q&quot; &amp;amp;",
                "-2")},
        ErrorPageCase{
            "NonAscii", -7, u"Zeit\u00fcberschreitung \u2013 \u65e5\u672c",
            "https://b\xC3\xBC"
            "cher.example/stra\xC3\x9F"
            "e",
            PAGE("https://b\xC3\xBC"
                 "cher.example/stra\xC3\x9F"
                 "e",
                 "Zeit\xC3\xBC"
                 "berschreitung \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC",
                 "-7")}),
    test_support::RowName());

#undef PAGE

// A failed load that must not put a page into the frame, either because of its code or because of
// the switches.
struct NoPageCase {
  const char* name;
  std::vector<std::string> switches;
  int code;
};

class NoPageTest : public ShellObjectTest,
                   public ::testing::WithParamInterface<NoPageCase> {};

TEST_P(NoPageTest, FrameIsLeftAlone) {
  // Has to come before the first load error: the client looks the switch up then and keeps the
  // answer.
  SetGlobalSwitches(GetParam().switches);
  CefRefPtr<ShellClient> client(new ShellClient(false));
  CefRefPtr<FakeFrame> frame(new FakeFrame(0));

  client->OnLoadError(new FakeBrowser(1), frame,
                      static_cast<cef_errorcode_t>(GetParam().code),
                      CefString("net::ERR"), CefString("https://a.example/"));

  EXPECT_TRUE(frame->loads().empty());
}

// Without switches only the aborted load is left alone here; -105 without switches gets a page in
// the suite above. Under the Chrome runtime the code makes no difference: an ordinary error, an
// abort (-3) and zero all leave the frame untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    NoPageTest,
    ::testing::Values(
        NoPageCase{"Aborted", {}, ERR_ABORTED},
        NoPageCase{"ChromeRuntime", {"--enable-chrome-runtime"}, -105},
        NoPageCase{"ChromeRuntimeAborted", {"--enable-chrome-runtime"}, -3},
        NoPageCase{"ChromeRuntimeZero", {"--enable-chrome-runtime"}, 0}),
    test_support::RowName());

// Three load errors on one client, with the command line changed after the first, tell a cached
// answer from a fresh one.
TEST_F(ShellObjectTest, ChromeRuntimeIsLookedUpOnceAndThenCached) {
  CefRefPtr<ShellClient> client(new ShellClient(false));
  CefRefPtr<FakeFrame> frame(new FakeFrame(0));
  CefRefPtr<FakeBrowser> browser(new FakeBrowser(1));

  // An aborted load fills the cache too.
  client->OnLoadError(browser, frame, ERR_ABORTED, "", "https://a.example/");
  // One lookup already, although an aborted load shows no page: the switch is asked for whatever
  // the code.
  EXPECT_EQ(HasSwitchCount("enable-chrome-runtime"), 1);

  // Later changes of the command line are not seen.
  SetGlobalSwitches({"--enable-chrome-runtime"});
  // Had the switch been read again, the Chrome runtime would now be on and neither of these two
  // errors would load a page.
  client->OnLoadError(browser, frame, ERR_FAILED, "", "https://a.example/");
  client->OnLoadError(browser, frame, ERR_FAILED, "", "https://b.example/");
  EXPECT_EQ(HasSwitchCount("enable-chrome-runtime"), 1);
  // Two pages from three errors, as the aborted one adds none.
  EXPECT_EQ(frame->loads().size(), 2u);
  // The shared answer is still the first one, false, though the global command line now has the
  // switch.
  EXPECT_FALSE(IsChromeRuntime());
}

struct DataUriCase {
  const char* name;
  // A std::string rather than a C string, so that a row can hold NUL bytes.
  std::string bytes;
  std::string mime_type;
  std::string uri;  // Empty: only the round trip is checked.
};

class DataUriTest : public ShellObjectTest,
                    public ::testing::WithParamInterface<DataUriCase> {};

// Rows with a known URI are compared in full; for each row the prefix, the escaping and the way
// back to the bytes are checked as well.
TEST_P(DataUriTest, DecodesBackToTheBytes) {
  const std::string uri = MakeDataUri(GetParam().bytes, GetParam().mime_type);

  if (!GetParam().uri.empty()) {
    EXPECT_EQ(uri, GetParam().uri);
  }
  const std::string prefix = "data:" + GetParam().mime_type + ";base64,";
  // Fatal, because substr below throws when the URI is shorter than the prefix.
  ASSERT_EQ(uri.rfind(prefix, 0), 0u) << uri;
  const std::string escaped = uri.substr(prefix.size());
  // None of base64's special characters may be left bare, nor a space; in the URI they appear as
  // percent escapes.
  EXPECT_EQ(escaped.find_first_of("+/= "), std::string::npos) << escaped;
  EXPECT_EQ(CefBase64Decode(CefURIDecode(escaped, false)), GetParam().bytes);
}

// The bytes FB FF show all three escapes: their bits split into 62, 63 and 60, which base64 writes
// as "+/8" plus one "=" of padding, and escaping turns that into "%2B%2F8%3D". The row with a NUL
// gives its length, 6, since a string built from the bare literal would end at the first byte and
// be empty.
INSTANTIATE_TEST_SUITE_P(
    Inputs,
    DataUriTest,
    ::testing::Values(
        DataUriCase{"Abc", "abc", "text/html", "data:text/html;base64,YWJj"},
        DataUriCase{"Empty", "", "text/html", "data:text/html;base64,"},
        // Base64's + / = are escaped.
        DataUriCase{"EscapedAlphabet", "\xFB\xFF", "text/html",
                    "data:text/html;base64,%2B%2F8%3D"},
        DataUriCase{"OtherMimeType", "a", "image/png",
                    "data:image/png;base64,YQ%3D%3D"},
        DataUriCase{"BinaryWithNul", std::string("\0\x01\x80\xFF x", 6),
                    "application/octet-stream", ""},
        DataUriCase{"Page", "<html><body>&amp; \xC3\xBC</body></html>",
                    "text/html", ""}),
    test_support::RowName());

// --------------------------------------------------- Load errors in a run

struct FrameCase {
  const char* name;
  // The frame whose load fails, and so the one expected to receive the page.
  cef_engine::FrameId frame;
};

class FailedFrameTest : public ShellTest,
                        public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FailedFrameTest, OnlyTheFailingFrameGetsThePage) {
  static cef_engine::FrameId frame;
  // Assigned apart from the declaration: a static's initializer runs once, but this body runs for
  // each row. Being static, the variable can be used in the step without a capture.
  frame = GetParam().frame;
  // Steps are queued here and run inside RunShell, in order. MainBrowser() is therefore called
  // within the step, when the shell has its browser.
  engine().AddStep([] {
    engine().LoadFails(MainBrowser(), frame, -105,
                       u"net::ERR_NAME_NOT_RESOLVED",
                       "https://frame.example/a&b");
  });
  // Queued last, since closing the only window ends the run.
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell({}), 0);

  // The engine's record of a browser outlasts the browser, so its loads can still be read after
  // the run.
  const auto& loads = engine().browsers().at(MainBrowser()).loads;
  ASSERT_EQ(loads.size(), 1u);
  // Each load is a pair of frame and address; a page sent to the main frame in place of the
  // failing sub-frame would show here.
  EXPECT_EQ(loads[0].first, frame);
  EXPECT_EQ(DecodePage(loads[0].second),
            "<html><body bgcolor=\"white\"><h2>Failed to load URL "
            "https://frame.example/a&amp;b with error "
            "net::ERR_NAME_NOT_RESOLVED (-105).</h2></body></html>");
}

// An address the engine cannot load at all fails as a load does, so that
// the user sees why; the program's own data: page never does, or a page
// that fails would beget a larger one without end.
TEST_F(ShellTest, AddressTheEngineRefusesGetsTheErrorPageOnce) {
  engine().AddStep(
      [] { engine().EngineRefusesAddress(MainBrowser(), 0, "http://[bad/"); });
  engine().AddStep([] {
    const auto& loads = engine().browsers().at(MainBrowser()).loads;
    // A failed ASSERT leaves only this lambda, so the closing step still runs and the test ends.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(DecodePage(loads[0].second),
              "<html><body bgcolor=\"white\"><h2>Failed to load URL "
              "http://[bad/ with error ERR_INVALID_URL (-300).</h2></body>"
              "</html>");
    // Now the error page's own address is refused. An error page for it would embed this whole URI
    // and so be longer than the first.
    engine().EngineRefusesAddress(MainBrowser(), 0, loads[0].second);
  });
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell({}), 0);

  // Still the one load from the first refusal; the second added nothing.
  EXPECT_EQ(engine().browsers().at(MainBrowser()).loads.size(), 1u);
}

// Frame 0 is the main frame, 7 merely some other one.
INSTANTIATE_TEST_SUITE_P(Frames,
                         FailedFrameTest,
                         ::testing::Values(FrameCase{"MainFrame", 0},
                                           FrameCase{"SubFrame", 7}),
                         test_support::RowName());

// ----------------------------------------------------------------- Titles

struct CaptionCase {
  const char* name;
  std::vector<std::string> switches;
  // Whether the caption takes each title, an empty one included. If false, an empty title leaves
  // the previous caption in place.
  bool follows;
};

class CaptionTest : public ShellTest,
                    public ::testing::WithParamInterface<CaptionCase> {};

// The empty title stands second so that there is an earlier caption to keep. It also sets the
// counts at the end of the test: five titles make five caption changes where the caption follows,
// four where the empty one is skipped. The title with markup must arrive unchanged.
const std::u16string kTitles[] = {u"First", u"",
                                  u"\u00dcn\u00efcode \u2713 \u65e5\u672c",
                                  u"<b>&amp;</b> \"q\"", u"Last"};

TEST_P(CaptionTest, CaptionFollowsEachTitleUnlessNativeChromeRuntime) {
  const bool follows = GetParam().follows;
  // Static because it carries the last non-empty title from one step to the next; it starts as the
  // caption a native window has before its page reports a title.
  static std::u16string last_title;
  last_title = u"varnholt";
  for (const std::u16string& title : kTitles) {
    // The title is captured by value, as the step runs long after this loop has ended.
    engine().AddStep([title] { engine().PageSetsTitle(MainBrowser(), title); });
    engine().AddStep([title, follows] {
      // Under the Chrome runtime the framework captions a native window
      // with its page's title, and an empty title leaves the caption as it
      // was.
      if (!title.empty())
        last_title = title;
      // After "First" and then an empty title, a caption that follows is empty, while under the
      // native Chrome runtime it is still "First".
      EXPECT_EQ(WindowStateOf(MainBrowser()).title,
                follows ? title : last_title);
    });
  }
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell(GetParam().switches), 0);

  // One caption change per title change, or one per title.
  EXPECT_EQ(engine().CountCalls("engine.SetWindowTitle"),
            GetParam().follows ? 5 : 4);
}

// Only the Chrome runtime without Views departs from the rule, so all four combinations of the two
// switches are run.
INSTANTIATE_TEST_SUITE_P(
    Modes,
    CaptionTest,
    ::testing::Values(
        CaptionCase{"Views", {"--use-views"}, true},
        CaptionCase{"ViewsChromeRuntime",
                    {"--use-views", "--enable-chrome-runtime"},
                    true},
        CaptionCase{"Native", {}, true},
        CaptionCase{"NativeChromeRuntime", {"--enable-chrome-runtime"}, false}),
    test_support::RowName());

// The engines name a page without a <title> by its address; the error page
// is a data: document, whose address is the whole page. The system
// Chromium reports the name and the address on different channels, in
// either order.
class ErrorPageCaptionTest : public ShellTest,
                             public ::testing::WithParamInterface<bool> {};

// The parameter says whether the page's name is reported before its address. Both orders must give
// the same caption, so the client may not rely on having seen the address first.
TEST_P(ErrorPageCaptionTest, IsTheFailedHostNeverTheAddress) {
  static bool title_first;
  title_first = GetParam();
  engine().AddStep([] {
    // The failing address has a port and a path, so that the caption expected below, the bare
    // host, differs from it visibly.
    engine().PageShowsAddress(MainBrowser(), "http://127.0.0.1:8731/help");
    engine().LoadFails(MainBrowser(), 0, -102, u"net::ERR_CONNECTION_REFUSED",
                       "http://127.0.0.1:8731/help");
  });
  engine().AddStep([] {
    // The error page's full data: URI, which this step reports both as the title and as the
    // address. The at(0) throws if no page was loaded.
    const std::string page =
        engine().browsers().at(MainBrowser()).loads.at(0).second;
    if (!title_first)
      engine().PageShowsAddress(MainBrowser(), page);
    // Widening byte by byte is enough here, because base64 text and percent escapes are plain
    // ASCII.
    engine().PageSetsTitle(MainBrowser(),
                           std::u16string(page.begin(), page.end()));
    if (title_first)
      engine().PageShowsAddress(MainBrowser(), page);
    EXPECT_EQ(WindowStateOf(MainBrowser()).title, u"127.0.0.1");
  });
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell({}), 0);
}

// A plain bool has no name field to label the row with, so the names are spelled out here.
INSTANTIATE_TEST_SUITE_P(Orders,
                         ErrorPageCaptionTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "NameBeforeAddress"
                                             : "AddressBeforeName";
                         });

TEST_F(ShellTest, NativeCaptionIsVarnholtUntilTheFirstTitle) {
  static BrowserId popup;
  // Cleared on each run, since a static would otherwise keep the browser of an earlier one. The
  // first step fills it for the later steps.
  popup = 0;
  engine().AddStep([] {
    EXPECT_EQ(WindowStateOf(MainBrowser()).title, u"varnholt");
    popup = engine().PageOpensPopup(MainBrowser(), "https://example.org/p");
  });
  engine().AddStep([] { engine().PageSetsTitle(popup, u"Popup"); });
  engine().AddStep([] {
    EXPECT_EQ(WindowStateOf(popup).title, u"Popup");
    // The popup's title must reach its own window only.
    EXPECT_EQ(WindowStateOf(MainBrowser()).title, u"varnholt");
    // The popup goes first, so that closing the main window afterwards closes the last one and
    // ends the run.
    CloseWindowOf(popup);
  });
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell({}), 0);
}

struct LookupCase {
  const char* name;
  std::vector<std::string> switches;
  bool titles;
  bool load_errors;
  // Lookups expected from the client alone; the entry's own is added in the test.
  int client_lookups;
};

class LookupTest : public ShellTest,
                   public ::testing::WithParamInterface<LookupCase> {};

// The entry asks its own command line once; the client asks the global one
// at most once, at the first native title or the first load error.
TEST_P(LookupTest, ChromeRuntimeSwitchIsLookedUpAtMostOncePerProcess) {
  // Three rounds, so that a lookup repeated for each event would push the count above the expected
  // one.
  for (int i = 0; i < 3; ++i) {
    if (GetParam().titles) {
      engine().AddStep([] { engine().PageSetsTitle(MainBrowser(), u"title"); });
    }
    if (GetParam().load_errors) {
      // The first error is an aborted load (-3), which must use up the one lookup although it
      // shows no page; the later ones do show a page unless the Chrome runtime is on.
      engine().AddStep([i] {
        engine().LoadFails(MainBrowser(), 0, i == 0 ? -3 : -105, u"e",
                           "https://a.example/");
      });
    }
  }
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell(GetParam().switches), 0);

  // The 1 is the entry's lookup before the framework starts. With both kinds of event the total is
  // 2, not 3, because titles and load errors share one cached answer.
  EXPECT_EQ(HasSwitchCount("enable-chrome-runtime"),
            1 + GetParam().client_lookups);
}

// Titles of a Views window need no lookup, which gives the 0 in that row; the load-error row uses
// Views too, so its single lookup can come only from the errors.
INSTANTIATE_TEST_SUITE_P(
    Runs,
    LookupTest,
    ::testing::Values(
        LookupCase{"NothingHappens", {}, false, false, 0},
        LookupCase{"NativeTitles", {}, true, false, 1},
        LookupCase{"ViewsTitles", {"--use-views"}, true, false, 0},
        LookupCase{"LoadErrors", {"--use-views"}, false, true, 1},
        LookupCase{"Both", {}, true, true, 1},
        LookupCase{"BothChromeRuntime",
                   {"--enable-chrome-runtime"},
                   true,
                   true,
                   1}),
    test_support::RowName());

// -------------------------------------------------------------- Downloads

struct DownloadCase {
  const char* name;
  std::string url;
  std::string method;
  std::u16string suggested_name;
  // Differs from the suggested name where the framework replaces an empty name or one with
  // slashes.
  std::string path;  // UTF-8 form of the name the shell is offered.
};

class DownloadTest : public ShellTest,
                     public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadTest, ContinuesAtOnceWithTheSuggestedNameAndTheDialog) {
  static DownloadCase download;
  download = GetParam();
  engine().AddStep([] {
    cef_engine::DownloadInfo info;
    info.url = download.url;
    info.method = download.method;
    info.suggested_name = download.suggested_name;
    // The number 41 ties this request to its recorded state and to the progress reported later.
    engine().PageRequestsDownload(MainBrowser(), 41, info);
    // Decided within the request, before anything else runs.
    const scripted::DownloadState& state = engine().downloads().at(41);
    // The state is read right after the request returns, so a client that put off its answer would
    // fail here.
    EXPECT_TRUE(state.continued);
    EXPECT_EQ(state.path, download.path);
    EXPECT_TRUE(state.show_dialog);
    EXPECT_FALSE(state.canceled);

    // The user placed it in the save dialog, and it arrived.
    info.received_bytes = 100;
    info.total_bytes = 100;
    info.full_path = "/home/user/Downloads/" + download.path;
    info.state = cef_engine::DownloadInfo::State::kComplete;
    // A finished download is reported to the client as well, which must neither pause nor cancel
    // it; the checks after the run cover the whole life of the download.
    engine().DownloadProgresses(41, info);
  });
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell({}), 0);

  EXPECT_FALSE(engine().downloads().at(41).canceled);
  EXPECT_EQ(engine().CountCalls("engine.PauseDownload"), 0);
  EXPECT_EQ(engine().CountCalls("engine.CancelDownload"), 0);
}

// In the last row each of the three slashes becomes an underscore: "/home/me/.profile" is offered
// as "_home_me_.profile". An empty name is offered as "download".
INSTANTIATE_TEST_SUITE_P(
    Requests,
    DownloadTest,
    ::testing::Values(DownloadCase{"Get", "https://example.org/file.zip", "GET",
                                   u"file.zip", "file.zip"},
                      DownloadCase{"Post", "https://example.org/export", "POST",
                                   u"report.csv", "report.csv"},
                      DownloadCase{"DataUrl", "data:text/plain,hi", "GET",
                                   u"download.txt", "download.txt"},
                      DownloadCase{"NonAsciiName", "https://example.org/m",
                                   "GET", u"Bericht f\u00fcr M\u00e4rz.pdf",
                                   "Bericht f\xC3\xBCr M\xC3\xA4rz.pdf"},
                      // The framework offers a plain file name, never an
                      // empty one or a path.
                      DownloadCase{"EmptyName", "https://example.org/", "GET",
                                   u"", "download"},
                      DownloadCase{"PathAsName", "https://example.org/", "GET",
                                   u"/home/me/.profile", "_home_me_.profile"}),
    test_support::RowName());

// A callback that records how it was answered.
class FakeDownloadCallback : public CefBeforeDownloadCallback {
 public:
  // A list rather than a single value, so that a second answer to the same download would show.
  std::vector<std::pair<std::string, bool>> answers;

  // CefBeforeDownloadCallback:
  void Continue(const CefString& download_path, bool show_dialog) override {
    answers.emplace_back(download_path.ToString(), show_dialog);
  }

 private:
  // Private, so that the object can go only through its reference count and not by a delete or as
  // a local variable.
  ~FakeDownloadCallback() override = default;

  // Supplies the counting methods the framework's base class requires, among them the HasOneRef
  // used below.
  IMPLEMENT_REFCOUNTING(FakeDownloadCallback);
};

TEST_F(ShellObjectTest, DownloadIsContinuedWithinTheCallWithoutTheItem) {
  CefRefPtr<ShellClient> client(new ShellClient(false));
  CefRefPtr<FakeDownloadCallback> callback(new FakeDownloadCallback);

  // The item is not consulted: a null one will do.
  client->OnBeforeDownload(new FakeBrowser(1), nullptr, "a b.txt", callback);

  // Exactly one answer, given before OnBeforeDownload returned, with the name unchanged, space
  // included, and the dialog asked for.
  EXPECT_EQ(callback->answers,
            (std::vector<std::pair<std::string, bool>>{{"a b.txt", true}}));
  // The client let go of the callback once it had answered.
  EXPECT_TRUE(callback->HasOneRef());
}

}  // namespace
}  // namespace shell_test
