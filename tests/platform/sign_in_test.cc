/*
 * Checks the words of the sign-in dialog, the rule for when typed credentials may be sent, and the
 * policy that limits how often a page can ask. The texts and the credentials rule depend only on
 * their arguments, while SignInPolicy keeps state between calls. Admit is called for each
 * challenge and either grants a dialog or cancels; attempt() then tells which try it is, counted
 * from 1 like the number the texts take. Cancelling, a new document and the closing of the window
 * change what the next Admit answers, so the order of calls matters in the policy tests.
 */
#include "platform/core/sign_in.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using cef_internal::CanSendCredentials;
using cef_internal::kMaxSignInAttempts;
using cef_internal::SignInChallenge;
using cef_internal::SignInDialogTexts;
using cef_internal::SignInPolicy;
using cef_internal::SignInTexts;

struct TextsCase {
  const char* name;
  SignInChallenge challenge;
  // Counted from 1. With 2 a try has already been refused, and the retry text has to appear.
  int attempt;
  std::u16string heading;
  // Empty if no line is expected at all: a server without a realm must not lead to a pair of empty
  // quotes.
  std::u16string realm_line;
  bool warns;
  bool retry;
};

class SignInTextsTest : public ::testing::TestWithParam<TextsCase> {};

TEST_P(SignInTextsTest, NameWhoAsksInPlainWords) {
  const TextsCase& c = GetParam();
  const SignInTexts texts = SignInDialogTexts(c.challenge, c.attempt);
  EXPECT_EQ(texts.caption, u"Sign in");
  EXPECT_EQ(texts.heading, c.heading);
  EXPECT_EQ(texts.realm_line, c.realm_line);
  // For the warning and the retry text only their presence is compared, so their wording can
  // change without touching the table.
  EXPECT_EQ(!texts.warning.empty(), c.warns);
  EXPECT_EQ(!texts.retry.empty(), c.retry);
  // An ampersand marks the access key of a label in the Win32 manner. The three keys, U, P and S,
  // have to stay different from each other.
  EXPECT_EQ(texts.user_label, u"&User name:");
  EXPECT_EQ(texts.password_label, u"&Password:");
  EXPECT_EQ(texts.sign_in_button, u"&Sign in");
  EXPECT_EQ(texts.cancel_button, u"Cancel");
}

// Well over the expected cut, which keeps 100 characters and adds an ellipsis.
const std::u16string kLongRealm(300, u'r');

INSTANTIATE_TEST_SUITE_P(
    Challenges,
    SignInTextsTest,
    ::testing::Values(
        TextsCase{"PlainHttpWarns",
                  {"http://127.0.0.1:8731/secret", false, "", u"Staff area"},
                  1,
                  u"Sign in to 127.0.0.1:8731",
                  u"The site says: \u201cStaff area\u201d",
                  true,
                  false},
        TextsCase{"HttpsDoesNotWarn",
                  {"https://intranet.example/", false, "", u"Staff"},
                  1,
                  u"Sign in to intranet.example",
                  u"The site says: \u201cStaff\u201d",
                  false,
                  false},
        TextsCase{"NoRealmNoLine",
                  {"https://intranet.example/", false, "", u""},
                  1,
                  u"Sign in to intranet.example",
                  u"",
                  false,
                  false},
        TextsCase{"RetrySaysSo",
                  {"https://intranet.example/", false, "", u"Staff"},
                  2,
                  u"Sign in to intranet.example",
                  u"The site says: \u201cStaff\u201d",
                  false,
                  true},
        TextsCase{"Proxy",
                  {"http://intranet.test/", true, "proxy.example", u"Squid"},
                  1,
                  u"Sign in to the proxy proxy.example",
                  u"The proxy says: \u201cSquid\u201d",
                  false,
                  false},
        // The realm is the server's text: one line, no hidden marks that
        // reorder what is read, and not without end. Markup stays text
        // for the dialog to show as such.
        TextsCase{
            "RealmOnOneLine",
            {"https://a.example/", false, "", u"  Line one\r\nLine\ttwo  "},
            1,
            u"Sign in to a.example",
            u"The site says: \u201cLine one Line two\u201d",
            false,
            false},
        TextsCase{"RealmWithoutBidiMarks",
                  {"https://a.example/", false, "",
                   u"Bank \u202egnp.exe\u202c login\u0007"},
                  1,
                  u"Sign in to a.example",
                  u"The site says: \u201cBank gnp.exe login\u201d",
                  false,
                  false},
        TextsCase{
            "RealmWithoutZeroWidthCharacters",
            {"https://a.example/", false, "", u"Ad\u200bmin\u2060 \ufeffarea"},
            1,
            u"Sign in to a.example",
            u"The site says: \u201cAdmin area\u201d",
            false,
            false},
        TextsCase{"RealmMarkupStays",
                  {"https://a.example/", false, "", u"<b>Staff</b> &amp;"},
                  1,
                  u"Sign in to a.example",
                  u"The site says: \u201c<b>Staff</b> &amp;\u201d",
                  false,
                  false},
        TextsCase{"LongRealmIsCut",
                  {"https://a.example/", false, "", kLongRealm},
                  1,
                  u"Sign in to a.example",
                  u"The site says: \u201c" + std::u16string(100, u'r') +
                      u"\u2026\u201d",
                  false,
                  false},
        TextsCase{"NoHostToName",
                  {"data:text/html,x", false, "", u""},
                  1,
                  u"Sign in to this site",
                  u"",
                  true,
                  false}),
    test_support::RowName());

// The third argument tells whether the user changed anything. If so, one filled field is enough,
// and either of the two may be the empty one.
TEST(CanSendCredentialsTest, OnlyWhatTheUserTypedAndNeverTwoEmptyFields) {
  EXPECT_FALSE(CanSendCredentials(u"", u"", true));
  EXPECT_TRUE(CanSendCredentials(u"ann", u"", true));
  EXPECT_TRUE(CanSendCredentials(u"", u"token", true));
  EXPECT_TRUE(CanSendCredentials(u"ann", u"secret", true));
  // The user name offered again, untouched: the held Enter of the dialog
  // before would send it with an empty password.
  EXPECT_FALSE(CanSendCredentials(u"ann", u"", false));
}

// A challenge from a site itself: the flag for a proxy is off and the proxy's host stays empty.
SignInChallenge Site(const char* url, const char16_t* realm) {
  return {url, false, "", realm};
}

// Tries are counted for each space, made up of the origin, the realm and whether a proxy asks. The
// path is not part of it, so /a and /b share one count.
TEST(SignInPolicyTest, AsksAgainAfterARefusalUpToTheLimit) {
  SignInPolicy policy;
  const SignInChallenge staff = Site("http://127.0.0.1:8731/a", u"Staff");
  // Nothing reports a refusal to the policy; another Admit for the same space is what counts as
  // one. The last permitted try is still asked, and only the call after the loop is cancelled.
  for (int attempt = 1; attempt <= kMaxSignInAttempts; ++attempt) {
    EXPECT_EQ(policy.Admit(staff), SignInPolicy::Decision::kAsk);
    EXPECT_EQ(policy.attempt(), attempt);
  }
  EXPECT_EQ(policy.Admit(staff), SignInPolicy::Decision::kCancel);
  // No dialog belongs to a cancelled challenge, so the number falls back to 0 and does not stay at
  // the limit.
  EXPECT_EQ(policy.attempt(), 0);
  // Another address of the same origin and realm is the same space.
  EXPECT_EQ(policy.Admit(Site("http://127.0.0.1:8731/b", u"Staff")),
            SignInPolicy::Decision::kCancel);

  // Another realm, another origin, a proxy: each counts on its own.
  EXPECT_EQ(policy.Admit(Site("http://127.0.0.1:8731/a", u"Admin")),
            SignInPolicy::Decision::kAsk);
  // The new realm starts at 1 although the count for "Staff" is used up.
  EXPECT_EQ(policy.attempt(), 1);
  EXPECT_EQ(policy.Admit(Site("http://127.0.0.1:9000/a", u"Staff")),
            SignInPolicy::Decision::kAsk);
  EXPECT_EQ(policy.Admit({"http://127.0.0.1:8731/a", true, "proxy", u"Staff"}),
            SignInPolicy::Decision::kAsk);

  // The refusal shown, the page may ask again.
  policy.OnNewDocument();
  // The same challenge was cancelled a few lines above. OnNewDocument has dropped its count, so it
  // is asked as a first try.
  EXPECT_EQ(policy.Admit(staff), SignInPolicy::Decision::kAsk);
  EXPECT_EQ(policy.attempt(), 1);
}

TEST(SignInPolicyTest, ACancelHoldsUntilAnotherDocument) {
  SignInPolicy policy;
  const SignInChallenge staff = Site("https://a.example/api", u"Staff");
  // The test stops here if no dialog is granted, because there would be nothing for the user to
  // cancel.
  ASSERT_EQ(policy.Admit(staff), SignInPolicy::Decision::kAsk);
  // The challenge is passed along because the hold covers its space only: "Other" on the same host
  // is still asked below.
  policy.OnCancelled(staff);
  // A script that asks in a loop gets no more dialogs.
  EXPECT_EQ(policy.Admit(staff), SignInPolicy::Decision::kCancel);
  EXPECT_EQ(policy.Admit(Site("https://a.example/other", u"Other")),
            SignInPolicy::Decision::kAsk);
  policy.OnNewDocument();
  EXPECT_EQ(policy.Admit(staff), SignInPolicy::Decision::kAsk);
}

TEST(SignInPolicyTest, NothingIsAskedWhileTheWindowCloses) {
  SignInPolicy policy;
  const SignInChallenge staff = Site("https://a.example/", u"Staff");
  policy.SetClosing(true);
  EXPECT_EQ(policy.Admit(staff), SignInPolicy::Decision::kCancel);
  policy.SetClosing(false);
  // Closing can be taken back, and the challenge cancelled meanwhile was not counted: this dialog
  // is try 1 and not 2.
  EXPECT_EQ(policy.Admit(staff), SignInPolicy::Decision::kAsk);
  EXPECT_EQ(policy.attempt(), 1);
}

}  // namespace
