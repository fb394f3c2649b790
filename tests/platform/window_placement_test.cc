/*
 * Checks where a window opens and how large it gets, and which screen's work area is used for
 * that. PlaceWindow turns a request, a work area and the frame's borders into a Placement;
 * ChooseWorkArea picks the area from the list of screens and an anchor rectangle. Each has a table
 * of exact results, and the placement test also checks that the window with its frame stays inside
 * the area. The rectangles and the small request builders at the top are shared by the rows.
 */
#include "platform/core/window_placement.h"

#include <ostream>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace cef_internal {

// Has to live in the namespace of Placement: gtest finds it through the argument's type and would
// otherwise print raw bytes when a row fails.
void PrintTo(const Placement& p, std::ostream* os) {
  *os << (p.system_default ? "system default, " : "") << p.width << "x"
      << p.height << "+" << p.x << "+" << p.y;
}

// Compares the position even for a system default, so rows of that kind have to spell out the
// zeros.
bool operator==(const Placement& a, const Placement& b) {
  return a.system_default == b.system_default && a.x == b.x && a.y == b.y &&
         a.width == b.width && a.height == b.height;
}

}  // namespace cef_internal

namespace {

using test_support::operator<<;

using cef_engine::FrameInsets;
using cef_engine::ScreenRect;
using cef_internal::ChooseWorkArea;
using cef_internal::Placement;
using cef_internal::PlacementRequest;
using cef_internal::PlaceWindow;

// The virtual display of the end-to-end tests, the same at a scale of 2,
// and one with a panel on the left and at the top.
constexpr ScreenRect kScreen{0, 0, 1280, 1024};
// The same 1280x1024 screen measured in units of two pixels: half the width and half the height.
constexpr ScreenRect kScreenAt2x{0, 0, 640, 512};
constexpr ScreenRect kPanels{100, 40, 1180, 984};
// A second screen right of the first.
constexpr ScreenRect kRight{1280, 0, 1024, 768};
// A title bar of 31 and borders of 8, as Windows 10 draws them.
constexpr FrameInsets kNoFrame{};
// Left, top, right and bottom. Together they take 16 from the width and 39 from the height, the
// two numbers behind the rows that use this frame.
constexpr FrameInsets kFrame{8, 31, 8, 8};

// A value left out is nullopt, which differs from 0: a missing x falls to the left edge of the
// work area, while a given 0 is a wish like any other.
PlacementRequest Asked(std::optional<int> x,
                       std::optional<int> y,
                       std::optional<int> width,
                       std::optional<int> height) {
  return PlacementRequest{x, y, width, height};
}

// Position stays unset, since it follows from the size: on the 1280x1024 screen, 800x600 lands at
// (1280 - 800) / 2 = 240 and (1024 - 600) / 2 = 212.
PlacementRequest Centred(int width, int height) {
  PlacementRequest request;
  request.width = width;
  request.height = height;
  request.centred = true;
  return request;
}

// Marks the size as that of the whole window, so the frame is taken off: 500x400 becomes 484x361.
PlacementRequest Outer(int x, int y, int width, int height) {
  PlacementRequest request = Asked(x, y, width, height);
  request.outer_size = true;
  return request;
}

struct PlaceCase {
  const char* name;
  PlacementRequest request;
  ScreenRect area;
  FrameInsets frame;
  // In the order system_default, x, y, width, height. The position is the outer corner of the
  // frame, but the size is that of the content inside it.
  Placement expected;
};

class PlaceWindowTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceWindowTest, KeepsTheWindowWholeOnTheWorkArea) {
  const PlaceCase& c = GetParam();
  const Placement placement = PlaceWindow(c.request, c.area, c.frame);
  EXPECT_EQ(placement, c.expected);
  // Without a screen there is nothing to stay within, and with a system default the zeros in x and
  // y are no position.
  if (c.area.empty() || placement.system_default)
    return;
  // Whatever was asked: the window, frame included, lies on the work area.
  EXPECT_GE(placement.x, c.area.x);
  EXPECT_GE(placement.y, c.area.y);
  // The width leaves out the frame, so both borders are added: the row moved back from the right
  // edge gives 764 + 8 + 500 + 8 = 1280, exactly the edge.
  EXPECT_LE(placement.x + c.frame.left + placement.width + c.frame.right,
            c.area.x + c.area.width);
  EXPECT_LE(placement.y + c.frame.top + placement.height + c.frame.bottom,
            c.area.y + c.area.height);
}

constexpr auto kNothing = std::nullopt;

// The size is settled first and the position is then moved to suit it. A size has a minimum of 100
// each way, so 50x0 becomes 100x100, but a smaller work area wins over that minimum. Too large a
// size shrinks to the area less the frame: 3000x3000 gives 1264x985. On the area with panels, a
// window 600 high asked for far below goes to 40 + 984 - 600 = 424. Centring with a frame counts
// the frame and rounds down: (1024 - 639) / 2 gives 192.
INSTANTIATE_TEST_SUITE_P(
    Table,
    PlaceWindowTest,
    ::testing::Values(
        // Nothing asked: the window system decides; its size, where it has
        // none, is three quarters of the work area, frame included.
        PlaceCase{"NothingAskedIsTheSystemsDefault",
                  {},
                  kScreen,
                  kNoFrame,
                  {true, 0, 0, 960, 768}},
        PlaceCase{"DefaultSizeLeavesRoomForTheFrame",
                  {},
                  kScreen,
                  kFrame,
                  {true, 0, 0, 944, 729}},
        PlaceCase{"NoScreenKnown", {}, {}, kNoFrame, {true, 0, 0, 1024, 768}},
        // A page's window.open features.
        PlaceCase{"PositionAndSizeHonoured",
                  Asked(200, 150, 500, 600),
                  kScreen,
                  kFrame,
                  {false, 200, 150, 500, 600}},
        PlaceCase{"SizeAloneGoesToTheWorkAreasCorner",
                  Asked(kNothing, kNothing, 500, 600),
                  kPanels,
                  kNoFrame,
                  {false, 100, 40, 500, 600}},
        PlaceCase{"WidthAloneTakesTheDefaultHeight",
                  Asked(kNothing, kNothing, 500, kNothing),
                  kScreen,
                  kNoFrame,
                  {false, 0, 0, 500, 768}},
        PlaceCase{"PositionAloneTakesTheDefaultSize",
                  Asked(300, 200, kNothing, kNothing),
                  kScreen,
                  kNoFrame,
                  {false, 300, 200, 960, 768}},
        PlaceCase{"LeftAloneTakesTheTopEdge",
                  Asked(300, kNothing, 500, 600),
                  kPanels,
                  kNoFrame,
                  {false, 300, 40, 500, 600}},
        PlaceCase{"PastTheRightAndBottomMovedBackFrameIncluded",
                  Asked(1100, 900, 500, 600),
                  kScreen,
                  kFrame,
                  {false, 764, 385, 500, 600}},
        PlaceCase{"NegativePositionMovedOnto",
                  Asked(-100, -50, 500, 600),
                  kScreen,
                  kNoFrame,
                  {false, 0, 0, 500, 600}},
        PlaceCase{"FarOffMovedOnto",
                  Asked(-2000000000, 2000000000, 500, 600),
                  kPanels,
                  kNoFrame,
                  {false, 100, 424, 500, 600}},
        PlaceCase{"LargerThanTheWorkAreaFitsFrameIncluded",
                  Asked(kNothing, kNothing, 3000, 3000),
                  kScreen,
                  kFrame,
                  {false, 0, 0, 1264, 985}},
        PlaceCase{"HugeSizeFits",
                  Asked(0, 0, 2000000000, 2000000000),
                  kScreen,
                  kNoFrame,
                  {false, 0, 0, 1280, 1024}},
        PlaceCase{"TinyGrowsToTheMinimum",
                  Asked(10, 10, 50, 0),
                  kScreen,
                  kNoFrame,
                  {false, 10, 10, 100, 100}},
        PlaceCase{"WorkAreaSmallerThanTheMinimumWins",
                  Asked(kNothing, kNothing, 500, 500),
                  ScreenRect{0, 0, 80, 60},
                  kNoFrame,
                  {false, 0, 0, 80, 60}},
        PlaceCase{"OnASecondScreen",
                  Asked(1500, 100, 500, 600),
                  kRight,
                  kNoFrame,
                  {false, 1500, 100, 500, 600}},
        PlaceCase{"LeftOfASecondScreenMovedOntoIt",
                  Asked(100, 100, 500, 600),
                  kRight,
                  kNoFrame,
                  {false, 1280, 100, 500, 600}},
        PlaceCase{"NoScreenKnownTakesWhatWasAsked",
                  Asked(5000, -20, 500, 600),
                  {},
                  kNoFrame,
                  {false, 5000, -20, 500, 600}},
        // Views windows: their preferred size, centred.
        PlaceCase{"ViewsWindowCentred",
                  Centred(800, 600),
                  kScreen,
                  kNoFrame,
                  {false, 240, 212, 800, 600}},
        PlaceCase{"ViewsWindowCentredFrameIncluded",
                  Centred(800, 600),
                  kScreen,
                  kFrame,
                  {false, 232, 192, 800, 600}},
        PlaceCase{"ViewsWindowAtScale2FitsTopLeftOnScreen",
                  Centred(800, 600),
                  kScreenAt2x,
                  kNoFrame,
                  {false, 0, 0, 640, 512}},
        PlaceCase{"ViewsWindowAtScale2FitsWithItsFrame",
                  Centred(800, 600),
                  kScreenAt2x,
                  kFrame,
                  {false, 0, 0, 624, 473}},
        PlaceCase{"ViewsWindowAtItsBoundsKeptOnScreen",
                  Asked(-300, 900, 800, 600),
                  kScreen,
                  kNoFrame,
                  {false, 0, 424, 800, 600}},
        // A program's Win32 bounds are the whole window's.
        PlaceCase{"OuterSizeLosesTheFrame",
                  Outer(10, 10, 500, 400),
                  kScreen,
                  kFrame,
                  {false, 10, 10, 484, 361}}),
    test_support::RowName());

struct AreaCase {
  const char* name;
  std::vector<ScreenRect> areas;
  // An empty rectangle means that there is no anchor.
  ScreenRect anchor;
  ScreenRect expected;
};

class ChooseWorkAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(ChooseWorkAreaTest, PicksTheScreenOfTheAnchor) {
  const AreaCase& c = GetParam();
  EXPECT_EQ(ChooseWorkArea(c.areas, c.anchor), c.expected);
}

// The primary screen, one right of it, one left of it (negative
// coordinates).
constexpr ScreenRect kLeft{-1920, 0, 1920, 1080};
// kScreen is both the first entry and the one at the origin, so the rows don't tell which of the
// two makes it the primary.
const std::vector<ScreenRect> kThree = {kScreen, kRight, kLeft};

// An anchor across two screens goes by the shared part: from 1100 to 1600, 180 units lie on the
// first screen and 320 on the second, which wins. One that touches no screen goes by distance: the
// point at 1500, 900 is about 132 below the second screen but about 220 right of the first. With
// no screens the result is an empty rectangle, which PlaceWindow reads as no screen known.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ChooseWorkAreaTest,
    ::testing::Values(
        AreaCase{"NoAnchorIsThePrimary", kThree, {}, kScreen},
        AreaCase{"InsideTheSecond", kThree, {1400, 50, 500, 400}, kRight},
        AreaCase{"InsideTheOneWithNegativeCoordinates",
                 kThree,
                 {-1000, 100, 500, 400},
                 kLeft},
        AreaCase{"AcrossTwoTheLargerPart",
                 kThree,
                 {1100, 100, 500, 400},
                 kRight},
        AreaCase{"OffEveryScreenTheNearest", kThree, {1500, 900, 1, 1}, kRight},
        AreaCase{"FarLeftTheNearest", kThree, {-5000, 0, 1, 1}, kLeft},
        AreaCase{"NoScreen", {}, {10, 10, 100, 100}, {}}),
    test_support::RowName());

}  // namespace
