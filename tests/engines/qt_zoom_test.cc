// The zoom levels of Ctrl+plus and Ctrl+minus, as Chromium steps them.

#include "platform/engines/qt/qt_zoom.h"

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using qt_engine::SteppedZoomFactor;

// Each row starts from a zoom factor, moves a signed number of levels (positive is in, negative is
// out) and names the factor expected, including at both ends of the range.
struct ZoomCase {
  const char* name;
  double current;
  int steps;
  double expected;
};

class SteppedZoomFactorTest : public testing::TestWithParam<ZoomCase> {};

TEST_P(SteppedZoomFactorTest, Steps) {
  // The tolerance absorbs rounding in factors such as 2.0 / 3, yet is far below the gap between
  // levels.
  EXPECT_NEAR(SteppedZoomFactor(GetParam().current, GetParam().steps),
              GetParam().expected, 1e-9);
}

// A factor close to a level counts as that level: 1.0999 steps in to 1.25, not 1.1. From between
// levels, 1.3 goes to the neighbour, 1.5 or 1.25.
INSTANTIATE_TEST_SUITE_P(
    Levels,
    SteppedZoomFactorTest,
    testing::Values(ZoomCase{"InFromNormal", 1.0, 1, 1.1},
                    ZoomCase{"OutFromNormal", 1.0, -1, 0.9},
                    ZoomCase{"InTwice", 1.0, 2, 1.25},
                    ZoomCase{"OutToAThird", 0.5, 1, 2.0 / 3},
                    ZoomCase{"FromAThird", 1.0 / 3, -1, 0.25},
                    ZoomCase{"LevelReadBackALittleOff", 1.0999, 1, 1.25},
                    ZoomCase{"LevelReadBackALittleOver", 0.9001, -1, 0.8},
                    ZoomCase{"BetweenLevelsIn", 1.3, 1, 1.5},
                    ZoomCase{"BetweenLevelsOut", 1.3, -1, 1.25},
                    ZoomCase{"TopStays", 5.0, 1, 5.0},
                    ZoomCase{"BottomStays", 0.25, -1, 0.25},
                    ZoomCase{"AllTheWayOut", 1.0, -20, 0.25},
                    ZoomCase{"AllTheWayIn", 1.0, 20, 5.0},
                    ZoomCase{"NoSteps", 1.3, 0, 1.3}),
    test_support::RowName());

}  // namespace
