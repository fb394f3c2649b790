// Closing beats a window's dialogs, whatever the engine.

#include "platform/core/dialog_gate.h"
#include "gtest/gtest.h"

namespace {

using cef_internal::DialogGate;
using OnClose = DialogGate::OnClose;

TEST(DialogGateTest, ClosingRefusesAllButTheLeaveQuestionAndGoneRefusesAll) {
  DialogGate gate;
  EXPECT_TRUE(gate.MayShow(OnClose::kDismiss));
  EXPECT_FALSE(gate.closing());

  gate.SetClosing(true);
  EXPECT_FALSE(gate.MayShow(OnClose::kDismiss));
  EXPECT_TRUE(gate.MayShow(OnClose::kKeep));
  EXPECT_TRUE(gate.closing());

  // The page asked to stay: its window is the user's again.
  gate.SetClosing(false);
  EXPECT_TRUE(gate.MayShow(OnClose::kDismiss));

  gate.SetGone();
  EXPECT_FALSE(gate.MayShow(OnClose::kKeep));
  EXPECT_FALSE(gate.MayShow(OnClose::kDismiss));
  // Nothing brings a gone page back.
  gate.SetClosing(false);
  EXPECT_TRUE(gate.closing());
  EXPECT_FALSE(gate.MayShow(OnClose::kDismiss));
}

TEST(DialogGateTest, ACloseRequestDismissesAllButTheLeaveQuestion) {
  EXPECT_TRUE(DialogGate::Dismisses(OnClose::kDismiss, /*page_going=*/false));
  EXPECT_FALSE(DialogGate::Dismisses(OnClose::kKeep, /*page_going=*/false));
  EXPECT_TRUE(DialogGate::Dismisses(OnClose::kKeep, /*page_going=*/true));
}

}  // namespace
