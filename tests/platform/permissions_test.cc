/*
 * Checks how a page's permission request is worded, decided and remembered, with tables of rows
 * run through parameterized tests. The question rows compare the text and whether the kind is
 * asked at all. The decision and frame rows start from an empty PermissionAnswers, feed it what
 * the user answered before through Remember, and compare what Decide then makes of a new request.
 * Remember has to come first, because Decide looks at the answers given so far. No answer passes
 * from one row to the next. The last test checks which policy features belong to a kind.
 */
#include "platform/core/permissions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using cef_internal::IsAskedPermission;
using cef_internal::PermissionAnswer;
using cef_internal::PermissionAnswers;
using cef_internal::PermissionDecision;
using cef_internal::PermissionKind;
using cef_internal::PermissionPolicyFeatures;
using cef_internal::PermissionQuestion;
using cef_internal::PermissionRequest;

// One row of the question table. The top-level page comes last and has a default, so that rows
// about a plain page can leave it out.
struct QuestionCase {
  const char* name;
  std::string origin;
  PermissionKind kind;
  std::u16string question;
  // Asked at all; the others are refused without a question.
  bool asked;
  // The top-level page; empty: the origin's own.
  std::string top_level = "";
};

class PermissionQuestionTest : public ::testing::TestWithParam<QuestionCase> {};

// An empty top_level is replaced by the asking address before the call. Both addresses are then
// the same, and no "(embedded in ...)" is expected in the text.
TEST_P(PermissionQuestionTest, NamesWhoAsksAndWhat) {
  const QuestionCase& c = GetParam();
  // The request is filled in the order asking address, top-level address, kind. The policy flag,
  // which the frame tests give as a fourth member, stays at its default here.
  EXPECT_EQ(
      PermissionQuestion(
          {c.origin, c.top_level.empty() ? c.origin : c.top_level, c.kind}),
      c.question);
  // Wording and asking are checked apart: kScreenCapture has a full question of its own although
  // it is refused without one. A new kind therefore needs a row that fixes both.
  EXPECT_EQ(IsAskedPermission(c.kind), c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds,
    PermissionQuestionTest,
    ::testing::Values(
        QuestionCase{"Notifications", "http://127.0.0.1:8731/",
                     PermissionKind::kNotifications,
                     u"127.0.0.1:8731 wants to show notifications", true},
        QuestionCase{"Location", "https://maps.example.org/",
                     PermissionKind::kLocation,
                     u"maps.example.org wants to know your location", true},
        QuestionCase{"Camera", "https://meet.example.org:8443/room/7",
                     PermissionKind::kCamera,
                     u"meet.example.org:8443 wants to use your camera", true},
        QuestionCase{"Microphone", "https://meet.example.org/",
                     PermissionKind::kMicrophone,
                     u"meet.example.org wants to use your microphone", true},
        QuestionCase{"CameraAndMicrophone", "https://meet.example.org/",
                     PermissionKind::kCameraAndMicrophone,
                     u"meet.example.org wants to use your camera and "
                     u"microphone",
                     true},
        QuestionCase{"ScreenIsNotAsked", "https://meet.example.org/",
                     PermissionKind::kScreenCapture,
                     u"meet.example.org wants to share your screen", false},
        QuestionCase{"PointerLockIsNotAsked", "https://game.example/",
                     PermissionKind::kPointerLock,
                     u"game.example wants to hide and capture your mouse "
                     u"pointer",
                     false},
        QuestionCase{"ClipboardIsNotAsked", "https://docs.example/",
                     PermissionKind::kClipboardRead,
                     u"docs.example wants to see text and images copied to "
                     u"the clipboard",
                     false},
        QuestionCase{"NoHostToName", "data:text/html,x",
                     PermissionKind::kNotifications,
                     u"This page wants to show notifications", true},
        QuestionCase{"AFrameNamesThePageAroundIt", "https://meet.example/",
                     PermissionKind::kCamera,
                     u"meet.example (embedded in app.example:8443) wants to "
                     u"use your camera",
                     true, "https://app.example:8443/inbox"},
        QuestionCase{"AFrameOfThePagesOwnOriginDoesNot", "https://app.example/",
                     PermissionKind::kMicrophone,
                     u"app.example wants to use your microphone", true,
                     "https://app.example/inbox"}),
    test_support::RowName());

// A run's answers, given in order, and what a request then becomes.
struct DecisionCase {
  const char* name;
  // Replayed from first to last, so a kind may stand here twice: kBlock and then kAllow for the
  // camera expects kAllow.
  std::vector<std::pair<PermissionKind, PermissionAnswer>> answered;
  // Used as the asking address and as the top-level one. Frames inside other pages have a table of
  // their own below.
  std::string origin;
  PermissionKind kind;
  // Handed to Decide beside the request and not remembered. With false the result is kBlock,
  // whatever the user answered before.
  bool available;
  // kBlock stands for a user's remembered no as well as for a request refused unasked; only the
  // inputs of the row tell the two apart.
  PermissionDecision decision;
};

// Ties the row type to TEST_P and adds nothing. GoogleTest makes a new fixture object for each
// row.
class PermissionDecisionTest : public ::testing::TestWithParam<DecisionCase> {};

// The answers are remembered for the same site in each row, whatever origin the row names. The
// row's origin is only the one that asks afterwards, which is how a row can check that an answer
// does not carry over to somebody else.
TEST_P(PermissionDecisionTest, FollowsTheUsersAnswers) {
  const DecisionCase& c = GetParam();
  PermissionAnswers answers;
  for (const auto& [kind, answer] : c.answered) {
    // Given without a port and under the path /room, while kSite asks with port 443 and another
    // path. A match therefore shows that answers are kept by origin and not by the whole address.
    answers.Remember({"https://meet.example.org/room",
                      "https://meet.example.org/room", kind},
                     answer);
  }
  // The same address stands in both places, so this is a page asking for itself and the rules for
  // embedded frames do not come in.
  EXPECT_EQ(answers.Decide({c.origin, c.origin, c.kind}, c.available),
            c.decision);
}

// Short names for the rows; the frame table and the policy feature test further down use them too.
constexpr auto kAllow = PermissionAnswer::kAllow;
constexpr auto kBlock = PermissionAnswer::kBlock;
constexpr auto kCamera = PermissionKind::kCamera;
constexpr auto kMicrophone = PermissionKind::kMicrophone;
constexpr auto kBoth = PermissionKind::kCameraAndMicrophone;
constexpr auto kNotifications = PermissionKind::kNotifications;
const char kSite[] = "https://meet.example.org:443/other/page";

// Where two rules meet, the rows fix which one wins. A kind that is not available is blocked even
// after an allow, and a kind that is never asked or an address without an origin is blocked with
// no answer at all. One answer for camera and microphone together counts for each alone: kBoth
// allowed, then kMicrophone requested, gives kAllow. The other way round both are needed: camera
// allowed and microphone unknown gives kAsk, camera allowed and microphone blocked gives kBlock.
INSTANTIATE_TEST_SUITE_P(
    Answers,
    PermissionDecisionTest,
    ::testing::Values(DecisionCase{"FirstRequestIsAsked",
                                   {},
                                   kSite,
                                   kNotifications,
                                   true,
                                   PermissionDecision::kAsk},
                      DecisionCase{"AllowHoldsForTheOrigin",
                                   {{kNotifications, kAllow}},
                                   kSite,
                                   kNotifications,
                                   true,
                                   PermissionDecision::kAllow},
                      DecisionCase{"BlockHoldsForTheOrigin",
                                   {{kNotifications, kBlock}},
                                   kSite,
                                   kNotifications,
                                   true,
                                   PermissionDecision::kBlock},
                      DecisionCase{"TheLastAnswerCounts",
                                   {{kCamera, kBlock}, {kCamera, kAllow}},
                                   kSite,
                                   kCamera,
                                   true,
                                   PermissionDecision::kAllow},
                      DecisionCase{"OnlyForThatKind",
                                   {{kNotifications, kAllow}},
                                   kSite,
                                   PermissionKind::kLocation,
                                   true,
                                   PermissionDecision::kAsk},
                      DecisionCase{"OnlyForThatOrigin",
                                   {{kNotifications, kAllow}},
                                   "https://evil.example/",
                                   kNotifications,
                                   true,
                                   PermissionDecision::kAsk},
                      DecisionCase{"AnotherPortIsAnotherOrigin",
                                   {{kNotifications, kAllow}},
                                   "https://meet.example.org:8443/",
                                   kNotifications,
                                   true,
                                   PermissionDecision::kAsk},
                      DecisionCase{"HttpIsAnotherOrigin",
                                   {{kNotifications, kAllow}},
                                   "http://meet.example.org/",
                                   kNotifications,
                                   true,
                                   PermissionDecision::kAsk},
                      DecisionCase{"NotAvailableIsBlockedUnasked",
                                   {},
                                   kSite,
                                   kNotifications,
                                   false,
                                   PermissionDecision::kBlock},
                      DecisionCase{"NotAvailableBeatsAnAllow",
                                   {{kNotifications, kAllow}},
                                   kSite,
                                   kNotifications,
                                   false,
                                   PermissionDecision::kBlock},
                      DecisionCase{"KindsNeverAskedAreBlocked",
                                   {},
                                   kSite,
                                   PermissionKind::kScreenCapture,
                                   true,
                                   PermissionDecision::kBlock},
                      DecisionCase{"NoOriginIsBlocked",
                                   {},
                                   "data:text/html,x",
                                   kNotifications,
                                   true,
                                   PermissionDecision::kBlock},
                      DecisionCase{"BothAllowedTogether",
                                   {{kBoth, kAllow}},
                                   kSite,
                                   kMicrophone,
                                   true,
                                   PermissionDecision::kAllow},
                      DecisionCase{"BothBlockedTogether",
                                   {{kBoth, kBlock}},
                                   kSite,
                                   kCamera,
                                   true,
                                   PermissionDecision::kBlock},
                      DecisionCase{"BothWhenEachWasAllowed",
                                   {{kCamera, kAllow}, {kMicrophone, kAllow}},
                                   kSite,
                                   kBoth,
                                   true,
                                   PermissionDecision::kAllow},
                      DecisionCase{"BothAskedWhenOneIsUnknown",
                                   {{kCamera, kAllow}},
                                   kSite,
                                   kBoth,
                                   true,
                                   PermissionDecision::kAsk},
                      DecisionCase{"BothBlockedWhenOneIsBlocked",
                                   {{kCamera, kAllow}, {kMicrophone, kBlock}},
                                   kSite,
                                   kBoth,
                                   true,
                                   PermissionDecision::kBlock}),
    test_support::RowName());

// Frames: who asks inside which page, what the page's policy allows the
// frame, and an answer the user gave before (to a frame of
// https://meet.example inside https://app.example, if |answered|).
struct FrameCase {
  const char* name;
  // The origin of the one that asks. In some rows it equals the top-level origin, which makes the
  // request the page's own.
  std::string origin;
  std::string top_level;
  // Serves both the remembered answer and the later request, so these rows never cross kinds; the
  // decision table above does that.
  PermissionKind kind;
  // Goes only into the request being decided. The remembered answer is given with the flag set, as
  // if the page had allowed the frame at that time.
  bool allowed_by_policy;
  // Without a value nothing is remembered, which is not the same as a remembered kBlock: the first
  // leaves room for kAsk, the second does not.
  std::optional<PermissionAnswer> answered;
  PermissionDecision decision;
};

class PermissionFrameTest : public ::testing::TestWithParam<FrameCase> {};

// An answer belongs to a pair, the frame's origin and the page's origin, and Decide has to match
// both. kMeet inside kApp matches. kMeet inside kOther and kMeet on top differ in the page, and
// app.example inside kApp differs in the one that asks, so each of these is asked again.
TEST_P(PermissionFrameTest, AFrameAsksOnlyWhatItsPageAllowsAndOnlyThere) {
  const FrameCase& c = GetParam();
  PermissionAnswers answers;
  // Reading an empty optional with * is undefined, so the answer is looked at only behind this
  // check. Rows without one go to Decide with nothing remembered.
  if (c.answered) {
    answers.Remember(
        {"https://meet.example/call", "https://app.example/", c.kind, true},
        *c.answered);
  }
  // Availability is fixed at true, so a kBlock expected here has to come from the policy flag, the
  // kind, a missing top-level origin or a remembered block.
  EXPECT_EQ(answers.Decide({c.origin, c.top_level, c.kind, c.allowed_by_policy},
                           true),
            c.decision);
}

// The path differs from the address the answer is remembered under, so the rows where an answer
// holds also show that the page is matched by origin.
const char kApp[] = "https://app.example/inbox";
const char kMeet[] = "https://meet.example/";
const char kOther[] = "https://other.example/";

INSTANTIATE_TEST_SUITE_P(
    Frames,
    PermissionFrameTest,
    ::testing::Values(
        FrameCase{"NotAllowedByThePageIsRefusedUnasked", kMeet, kApp, kCamera,
                  false, std::nullopt, PermissionDecision::kBlock},
        FrameCase{"NotAllowedBeatsAnAllowGivenThere", kMeet, kApp, kCamera,
                  false, kAllow, PermissionDecision::kBlock},
        FrameCase{"AllowedByThePageIsAsked", kMeet, kApp, kCamera, true,
                  std::nullopt, PermissionDecision::kAsk},
        FrameCase{"TheAnswerHoldsInsideThatPage", kMeet, kApp, kCamera, true,
                  kAllow, PermissionDecision::kAllow},
        FrameCase{"TheAnswerHoldsForNoOtherPage", kMeet, kOther, kCamera, true,
                  kAllow, PermissionDecision::kAsk},
        FrameCase{"NorForTheFramesOriginOnTop", kMeet, kMeet, kCamera, true,
                  kAllow, PermissionDecision::kAsk},
        FrameCase{"NorForThePageItself", "https://app.example/", kApp, kCamera,
                  true, kAllow, PermissionDecision::kAsk},
        FrameCase{"ABlockHoldsInsideThatPage", kMeet, kApp, kMicrophone, true,
                  kBlock, PermissionDecision::kBlock},
        FrameCase{"NotificationsAreNeverAskedForAFrame", kMeet, kApp,
                  kNotifications, true, std::nullopt,
                  PermissionDecision::kBlock},
        FrameCase{"NorAnsweredFromBefore", kMeet, kApp, kNotifications, true,
                  kAllow, PermissionDecision::kBlock},
        FrameCase{"AFrameOfThePagesOriginMayAskThem", "https://app.example/",
                  kApp, kNotifications, true, std::nullopt,
                  PermissionDecision::kAsk},
        FrameCase{"APolicyCanRefuseThePageItsOwnToo", "https://app.example/",
                  kApp, kCamera, false, std::nullopt,
                  PermissionDecision::kBlock},
        FrameCase{"AnotherPortIsAnotherPage", kMeet,
                  "https://app.example:8443/", kCamera, true, kAllow,
                  PermissionDecision::kAsk},
        FrameCase{"NoTopLevelOriginIsRefused", kMeet, "data:text/html,x",
                  kCamera, true, std::nullopt, PermissionDecision::kBlock}),
    test_support::RowName());

// The result is a list because one kind can need several features, and the comparison includes
// their order: camera comes before microphone.
TEST(PermissionPolicyFeaturesTest, NamesEveryFeatureAFrameNeeds) {
  using Features = std::vector<std::string_view>;
  EXPECT_EQ(PermissionPolicyFeatures(kCamera), Features{"camera"});
  EXPECT_EQ(PermissionPolicyFeatures(kMicrophone), Features{"microphone"});
  // The extra parentheses hold the macro argument together. Without them the preprocessor would
  // split it at the comma inside the braces; the lists with one entry have no comma and do
  // without.
  EXPECT_EQ(PermissionPolicyFeatures(kBoth),
            (Features{"camera", "microphone"}));
  EXPECT_EQ(PermissionPolicyFeatures(PermissionKind::kLocation),
            Features{"geolocation"});
  // An empty list means that no policy feature is tied to notifications. The frame rows show what
  // limits them instead: the asking origin has to be that of the page.
  EXPECT_EQ(PermissionPolicyFeatures(kNotifications), Features{});
}

}  // namespace
