#include "platform/core/page_dialogs.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using cef_internal::DialogSpeaker;
using cef_internal::PageDialogPolicy;
using Kind = PageDialogPolicy::Kind;
using Decision = PageDialogPolicy::Decision;

struct SpeakerCase {
  const char* name;
  std::string frame_url;
  std::string main_frame_url;
  std::u16string expected;
};

class DialogSpeakerTest : public ::testing::TestWithParam<SpeakerCase> {};

TEST_P(DialogSpeakerTest, NamesWhoSpeaksAsBrowsersDo) {
  const SpeakerCase& c = GetParam();
  EXPECT_EQ(DialogSpeaker(c.frame_url, c.main_frame_url), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Speakers,
    DialogSpeakerTest,
    ::testing::Values(
        // The origin, as the page's own: http and https drop their scheme,
        // default ports go, the path never counts.
        SpeakerCase{"HttpWithPort", "http://127.0.0.1:8731/app/page?x#y", "",
                    u"127.0.0.1:8731 says"},
        SpeakerCase{"OriginAsQtGivesIt", "http://127.0.0.1:8731/",
                    "http://127.0.0.1:8731/dialogs.html",
                    u"127.0.0.1:8731 says"},
        SpeakerCase{"HttpsDefaultPort", "https://app.example.org:443/x",
                    "https://app.example.org/", u"app.example.org says"},
        SpeakerCase{"HttpDefaultPort", "http://example.org:80/", "",
                    u"example.org says"},
        SpeakerCase{"HttpsOtherPort", "https://example.org:8443/", "",
                    u"example.org:8443 says"},
        SpeakerCase{"HostCase", "HTTP://App.Example.ORG/", "",
                    u"app.example.org says"},
        SpeakerCase{"Credentials", "https://user:secret@example.org/", "",
                    u"example.org says"},
        SpeakerCase{"AtInPathIsNoCredential", "https://example.org/a@evil.test",
                    "", u"example.org says"},
        SpeakerCase{"Ipv6", "http://[::1]:8080/", "", u"[::1]:8080 says"},
        SpeakerCase{"Punycode", "https://xn--bcher-kva.example/", "",
                    u"xn--bcher-kva.example says"},
        // Other schemes with a host keep their scheme.
        SpeakerCase{"WebSocketScheme", "wss://chat.example.org/", "",
                    u"wss://chat.example.org says"},
        SpeakerCase{"FtpDefaultPort", "ftp://files.example.org:21/", "",
                    u"ftp://files.example.org says"},
        // blob: and filesystem: speak for the origin they carry.
        SpeakerCase{"Blob", "blob:https://example.org/1b2c-3d4e",
                    "https://example.org/", u"example.org says"},
        SpeakerCase{"FileSystem", "filesystem:http://example.org:81/temp/", "",
                    u"example.org:81 says"},
        // No host to show.
        SpeakerCase{"File", "file:///home/me/page.html",
                    "file:///home/me/page.html", u"This page says"},
        SpeakerCase{"Data", "data:text/html,<script>alert(1)</script>", "",
                    u"This page says"},
        SpeakerCase{"AboutBlank", "about:blank", "", u"This page says"},
        SpeakerCase{"OpaqueOriginAlone", "", "", u"This page says"},
        SpeakerCase{"OpaqueInOpaquePage", "", "data:text/html,x",
                    u"This page says"},
        SpeakerCase{"UnknownScheme", "chrome-error://chromewebdata/", "",
                    u"This page says"},
        SpeakerCase{"NoHost", "http:///path", "", u"This page says"},
        SpeakerCase{"PortThatIsNoPort", "http://example.org:80x/", "",
                    u"This page says"},
        SpeakerCase{"PortTooLarge", "http://example.org:65536/", "",
                    u"This page says"},
        SpeakerCase{"NotAnAddress", "example.org", "", u"This page says"},
        // A frame of another origin than its page.
        SpeakerCase{"EmbeddedOtherHost", "http://localhost:8731/inner.html",
                    "http://127.0.0.1:8731/frame.html",
                    u"An embedded page at localhost:8731 says"},
        SpeakerCase{"EmbeddedOtherPort", "http://127.0.0.1:9000/",
                    "http://127.0.0.1:8731/",
                    u"An embedded page at 127.0.0.1:9000 says"},
        SpeakerCase{"EmbeddedOtherScheme", "http://example.org/",
                    "https://example.org/",
                    u"An embedded page at example.org says"},
        SpeakerCase{"EmbeddedInDataPage", "https://example.org/",
                    "data:text/html,x",
                    u"An embedded page at example.org says"},
        SpeakerCase{"EmbeddedOpaque", "", "https://example.org/",
                    u"An embedded page on this page says"},
        SpeakerCase{"EmbeddedData", "data:text/html,x", "https://example.org/",
                    u"An embedded page on this page says"}),
    test_support::RowName());

// Answers to the stop check box, one per dialog admitted.
struct Step {
  Kind kind;
  Decision expected;
  bool stop = false;
};

struct PolicyCase {
  const char* name;
  std::vector<Step> steps;
};

class PageDialogPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PageDialogPolicyTest, AdmitsAsTheRulesSay) {
  PageDialogPolicy policy;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(index++);
    const Decision decision = policy.Admit(step.kind);
    EXPECT_EQ(static_cast<int>(decision), static_cast<int>(step.expected));
    if (decision == Decision::kShow || decision == Decision::kShowWithStop)
      policy.OnAnswered(step.stop);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Policy,
    PageDialogPolicyTest,
    ::testing::Values(
        PolicyCase{"StopIsOfferedFromTheSecondDialog",
                   {{Kind::kAlert, Decision::kShow},
                    {Kind::kConfirm, Decision::kShowWithStop},
                    {Kind::kPrompt, Decision::kShowWithStop}}},
        PolicyCase{"AStoppedPageIsAnsweredAtOnceAndLeftWithoutAsking",
                   {{Kind::kAlert, Decision::kShow},
                    {Kind::kAlert, Decision::kShowWithStop, true},
                    {Kind::kConfirm, Decision::kCancel},
                    {Kind::kPrompt, Decision::kCancel},
                    {Kind::kAlert, Decision::kCancel},
                    {Kind::kLeave, Decision::kLeave}}},
        PolicyCase{"TheLeaveQuestionIsAskedAndCountsForNothing",
                   {{Kind::kLeave, Decision::kShow},
                    {Kind::kLeave, Decision::kShow},
                    {Kind::kAlert, Decision::kShow}}},
        PolicyCase{"AnUntickedBoxStopsNothing",
                   {{Kind::kAlert, Decision::kShow},
                    {Kind::kAlert, Decision::kShowWithStop, false},
                    {Kind::kAlert, Decision::kShowWithStop}}}),
    test_support::RowName());

TEST(PageDialogPolicyTest, ANewDocumentStartsAfresh) {
  PageDialogPolicy policy;
  policy.Admit(Kind::kAlert);
  policy.OnAnswered(false);
  policy.Admit(Kind::kAlert);
  policy.OnAnswered(true);
  ASSERT_TRUE(policy.stopped());
  policy.OnNewDocument();
  EXPECT_FALSE(policy.stopped());
  EXPECT_EQ(policy.Admit(Kind::kConfirm), Decision::kShow);
  EXPECT_EQ(policy.Admit(Kind::kConfirm), Decision::kShowWithStop);
}

TEST(PageDialogPolicyTest, AClosingWindowAsksOnlyWhetherToLeave) {
  PageDialogPolicy policy;
  policy.SetClosing(true);
  EXPECT_EQ(policy.Admit(Kind::kAlert), Decision::kCancel);
  EXPECT_EQ(policy.Admit(Kind::kConfirm), Decision::kCancel);
  EXPECT_EQ(policy.Admit(Kind::kPrompt), Decision::kCancel);
  EXPECT_EQ(policy.Admit(Kind::kLeave), Decision::kShow);
  // The user kept the page: it may ask again, and nothing was counted.
  policy.SetClosing(false);
  EXPECT_EQ(policy.Admit(Kind::kAlert), Decision::kShow);
}

}  // namespace
