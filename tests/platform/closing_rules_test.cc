// The rules the core decides for every engine when a window closes and when
// a popup has nothing to show: the question before the last window closes
// while downloads the user placed are still arriving, the downloads that go
// with a closing window, and the empty popup whose opener stands in.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/platform/core_fixture.h"
#include "tests/support/rows.h"

namespace {

using namespace core_test;
using cef_engine::DownloadInfo;

constexpr cef_engine::DownloadId kDownload = 7;

// What a step of a case does.
enum class Act {
  kUserCloses,
  kPageCloses,
  kAccept,
  kReject,
};

enum class Download {
  kNone,
  // The user chose its place and it is still arriving.
  kPlacedArriving,
  // At its place already.
  kComplete,
  // Its save dialog is still unanswered.
  kUnplaced,
};

struct CloseCase {
  const char* name;
  Download download;
  // Another window of the program is shown.
  bool other_window;
  std::vector<Act> acts;
  // Questions asked by the end of |acts|, and whether the main window is
  // gone then.
  int questions;
  bool closed;
};

class ClosingRulesTest : public CoreFixture,
                         public ::testing::WithParamInterface<CloseCase> {};

// The last question the core asked, if any.
cef_engine::QuestionId LastQuestion() {
  const auto& questions = ScriptedEngine::Get().questions();
  return questions.empty() ? 0 : questions.rbegin()->first;
}

TEST_P(ClosingRulesTest, LastCloseAsksWhileDownloadsArrive) {
  const CloseCase& c = GetParam();
  client_->continue_downloads = c.download != Download::kNone;
  engine().AddStep([&c] {
    if (c.other_window)
      engine().PageOpensPopup(1, "https://a.test/other");
    if (c.download == Download::kNone)
      return;
    DownloadInfo info;
    info.url = "https://a.test/big.iso";
    info.suggested_name = u"big.iso";
    engine().PageRequestsDownload(1, kDownload, info);
    if (c.download == Download::kUnplaced)
      return;
    info.full_path = "/home/user/Downloads/big.iso";
    info.received_bytes = 10;
    if (c.download == Download::kComplete)
      info.state = DownloadInfo::State::kComplete;
    engine().DownloadProgresses(kDownload, info);
  });
  for (Act act : c.acts) {
    engine().AddStep([act] {
      switch (act) {
        case Act::kUserCloses:
          engine().UserClosesWindow(WindowOf(1));
          break;
        case Act::kPageCloses:
          engine().PageClosesItself(1);
          break;
        case Act::kAccept:
        case Act::kReject:
          engine().UserAnswersQuestion(LastQuestion(), act == Act::kAccept);
          break;
      }
    });
  }
  engine().AddStep([&c] {
    const auto& questions = engine().questions();
    EXPECT_EQ(static_cast<int>(questions.size()), c.questions);
    for (const auto& [id, question] : questions) {
      EXPECT_EQ(question.question.title, u"Download in progress");
      EXPECT_EQ(question.question.text,
                u"\u201Cbig.iso\u201D is still downloading. If you close "
                u"varnholt now, the download is cancelled.");
      EXPECT_EQ(question.question.accept, u"&Close anyway");
      EXPECT_EQ(question.question.reject, u"&Keep downloading");
    }
    EXPECT_EQ(engine().windows().at(WindowOf(1)).destroyed, c.closed);
    // Only a download still waiting for its place goes with the window.
    if (c.download != Download::kNone) {
      EXPECT_EQ(engine().downloads().at(kDownload).canceled,
                c.closed && c.download == Download::kUnplaced);
    }
    // The other window is the last one now, and asks in its turn.
    if (c.other_window) {
      const size_t asked = engine().questions().size();
      engine().UserClosesWindow(WindowOf(2));
      EXPECT_EQ(engine().questions().size(), asked + 1);
      engine().UserAnswersQuestion(LastQuestion(), true);
    }
    if (!c.closed) {
      // Closed anyway, as the user would.
      if (!engine().questions().rbegin()->second.open)
        engine().UserClosesWindow(WindowOf(1));
      engine().UserAnswersQuestion(LastQuestion(), true);
    }
  });
  Run(Hosting::kNative);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ClosingRulesTest,
    ::testing::Values(CloseCase{"UserAgrees",
                                Download::kPlacedArriving,
                                false,
                                {Act::kUserCloses, Act::kAccept},
                                1,
                                true},
                      CloseCase{"UserKeepsDownloading",
                                Download::kPlacedArriving,
                                false,
                                {Act::kUserCloses, Act::kReject},
                                1,
                                false},
                      CloseCase{
                          "AskedAgainAfterKeep",
                          Download::kPlacedArriving,
                          false,
                          {Act::kUserCloses, Act::kReject, Act::kUserCloses},
                          2,
                          false},
                      CloseCase{"SecondCloseMeansCloseAnyway",
                                Download::kPlacedArriving,
                                false,
                                {Act::kUserCloses, Act::kUserCloses},
                                1,
                                true},
                      CloseCase{"PageClosingItselfAsksToo",
                                Download::kPlacedArriving,
                                false,
                                {Act::kPageCloses, Act::kAccept},
                                1,
                                true},
                      CloseCase{"PageClosingItselfIsRefused",
                                Download::kPlacedArriving,
                                false,
                                {Act::kPageCloses, Act::kReject},
                                1,
                                false},
                      CloseCase{"PageCannotAnswerForTheUser",
                                Download::kPlacedArriving,
                                false,
                                {Act::kPageCloses, Act::kPageCloses},
                                1,
                                false},
                      CloseCase{"PageCannotAnswerTheUsersQuestion",
                                Download::kPlacedArriving,
                                false,
                                {Act::kUserCloses, Act::kPageCloses},
                                1,
                                false},
                      CloseCase{"NotTheLastWindow",
                                Download::kPlacedArriving,
                                true,
                                {Act::kUserCloses},
                                0,
                                true},
                      CloseCase{"DownloadAlreadyThere",
                                Download::kComplete,
                                false,
                                {Act::kUserCloses},
                                0,
                                true},
                      CloseCase{"UnplacedDownloadGoesWithTheWindow",
                                Download::kUnplaced,
                                false,
                                {Act::kUserCloses},
                                0,
                                true},
                      CloseCase{"NoDownloads",
                                Download::kNone,
                                false,
                                {Act::kPageCloses},
                                0,
                                true}),
    test_support::RowName());

// A popup that handed its first load elsewhere (a download, a link for
// another program) before showing anything is closed, and its opener
// stands in; every other page stands for itself.
struct HandOffCase {
  const char* name;
  bool popup;
  bool shown_document;
  bool opener_closed;
  bool opener_stands_in;
};

class HandOffTest : public CoreFixture,
                    public ::testing::WithParamInterface<HandOffCase> {};

TEST_P(HandOffTest, EmptyPopupGivesWayToItsOpener) {
  const HandOffCase& c = GetParam();
  static int popup;
  popup = 0;
  engine().AddStep([&c] {
    if (c.popup)
      popup = engine().PageOpensPopup(1, "https://a.test/file.bin");
  });
  engine().AddStep([&c] {
    if (c.opener_closed)
      engine().UserClosesWindow(WindowOf(1));
  });
  engine().AddStep([&c] {
    const int browser = c.popup ? popup : 1;
    if (c.shown_document)
      engine().PageShowsDocument(browser);
    EXPECT_EQ(engine().PageHandsOffLoad(browser),
              c.opener_stands_in ? 1 : browser);
  });
  engine().AddStep([&c] {
    if (c.popup) {
      EXPECT_EQ(engine().browsers().at(popup).destroyed, c.opener_stands_in);
      if (!c.opener_stands_in)
        engine().UserClosesWindow(WindowOf(popup));
    }
    if (!c.opener_closed)
      engine().UserClosesWindow(WindowOf(1));
  });
  Run(Hosting::kNative);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    HandOffTest,
    ::testing::Values(
        HandOffCase{"EmptyPopup", true, false, false, true},
        HandOffCase{"PopupThatShowedAPage", true, true, false, false},
        HandOffCase{"PopupWhoseOpenerIsGone", true, false, true, false},
        HandOffCase{"WindowOfItsOwn", false, false, false, false}),
    test_support::RowName());

// A page may take the screen only while the user sees it and is not
// closing it.
class FullScreenRuleTest : public CoreTest {};

TEST_P(FullScreenRuleTest, OnlyAShownPageThatIsNotClosing) {
  engine().SetUnloadBehaviour(/*proceed=*/true, /*hold=*/true);
  engine().AddStep([] { EXPECT_TRUE(engine().PageRequestsFullScreen(1)); });
  engine().AddStep([] {
    engine().UserClosesWindow(WindowOf(1));
    // The page's beforeunload runs: the window is closing.
    EXPECT_FALSE(engine().PageRequestsFullScreen(1));
    engine().AnswerUnload(1, /*proceed=*/false);
  });
  engine().AddStep([] {
    // The page stayed; the window is the user's again.
    EXPECT_TRUE(engine().PageRequestsFullScreen(1));
    EXPECT_FALSE(engine().PageRequestsFullScreen(99));
    engine().UserClosesWindow(WindowOf(1));
  });
  engine().AddStep([] { engine().AnswerUnload(1, /*proceed=*/true); });
  Run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Hostings,
                         FullScreenRuleTest,
                         ::testing::Values(Hosting::kNative, Hosting::kViews),
                         HostingName);

}  // namespace
