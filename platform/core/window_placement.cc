/*
 * Turns a request for a new window into a position and content size that fit one screen's work
 * area, in the engine's pixels. PlaceNewWindow drives it: it reads the work areas and their scale
 * factors, picks a screen by the asked position or the opener, scales the request, and hands it to
 * PlaceWindow, which solves each axis separately through PlaceSpan. Screen choice rests on overlap
 * first and distance second. Nothing is kept between calls; screens are read from the engine each
 * time.
 */
#include "platform/core/window_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cef_internal {

namespace {

using cef_engine::FrameInsets;
using cef_engine::ScreenRect;

// Where no screen is known, a window left to the system gets this content.
constexpr int kFallbackWidth = 1024;
constexpr int kFallbackHeight = 768;

// The sums are widened to 64 bits so that a far edge near the int limit cannot overflow.
// Rectangles that merely touch count as 0.
int64_t Overlap(const ScreenRect& a, const ScreenRect& b) {
  const int64_t left = std::max<int64_t>(a.x, b.x);
  const int64_t top = std::max<int64_t>(a.y, b.y);
  const int64_t right =
      std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom =
      std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// How far the centre of |rect| is from |area| (0 inside), squared.
int64_t DistanceSquared(const ScreenRect& area, const ScreenRect& rect) {
  const int64_t cx = int64_t{rect.x} + rect.width / 2;
  const int64_t cy = int64_t{rect.y} + rect.height / 2;
  // Left of the area the gap is measured to its start, right of it to its end: with an area from 0
  // to 1920, a centre at 2000 gives 80. The square is enough, as distances are only compared.
  const int64_t dx =
      cx < area.x ? area.x - cx
                  : std::max<int64_t>(0, cx - (int64_t{area.x} + area.width));
  const int64_t dy =
      cy < area.y ? area.y - cy
                  : std::max<int64_t>(0, cy - (int64_t{area.y} + area.height));
  return dx * dx + dy * dy;
}

// One axis of the rule: the content's length and the window's start.
struct Span {
  int start = 0;
  int length = 0;
};

Span PlaceSpan(std::optional<int> start,
               std::optional<int> length,
               bool outer_length,
               bool centred,
               int area_start,
               int area_length,
               int frame_before,
               int frame_after,
               int default_length) {
  const int64_t frame = int64_t{frame_before} + frame_after;
  int64_t content = default_length;
  // Only an asked length can include the frame; the default is already a content length.
  if (length)
    content = outer_length ? *length - frame : *length;
  // The minimum comes before the fit, so a small screen wins over it: an area of 90 with a frame
  // of 16 leaves a content of 74.
  content = std::max<int64_t>(content, kMinimumContentSize);
  const bool fits = area_length > 0;
  if (fits)
    content = std::clamp<int64_t>(content, 1,
                                  std::max<int64_t>(1, area_length - frame));
  const int64_t outer = content + frame;
  int64_t first = area_start;
  if (start)
    first = *start;
  else if (centred && fits)
    first = area_start + (area_length - outer) / 2;
  // A start of 1500 with an outer length of 800 on an area from 0 to 1920 moves back to 1120.
  if (fits) {
    // The far edge first, so that a window larger than the area (only
    // when the frame alone is) keeps its near edge on it.
    first = std::min<int64_t>(first, int64_t{area_start} + area_length - outer);
    first = std::max<int64_t>(first, area_start);
  }
  return Span{static_cast<int>(first), static_cast<int>(content)};
}

// Which of |work_areas| ChooseWorkArea answers; none without areas.
size_t ChooseWorkAreaIndex(const std::vector<ScreenRect>& work_areas,
                           const ScreenRect& anchor) {
  // Index 0 is also the answer without areas, so callers check for an empty list before they index
  // with it.
  if (work_areas.empty() || anchor.empty())
    return 0;
  size_t best = 0;
  // Starting below 0 lets the first area win even without overlap. Once an overlap is positive,
  // distance no longer counts; on a tie the earlier area stays.
  int64_t best_overlap = -1;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < work_areas.size(); ++i) {
    const int64_t overlap = Overlap(work_areas[i], anchor);
    const int64_t distance = DistanceSquared(work_areas[i], anchor);
    // The largest overlap wins; among screens it misses, the nearest.
    if (overlap > best_overlap ||
        (overlap == 0 && best_overlap == 0 && distance < best_distance)) {
      best = i;
      best_overlap = overlap;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<int> Scaled(std::optional<int> value, double factor) {
  if (!value)
    return value;
  // Clamped before the cast, since converting a double outside int's range is undefined. Halves
  // round away from zero: 101 at 1.5 is 151.5 and gives 152.
  return static_cast<int>(std::clamp<double>(std::round(*value * factor),
                                             std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max()));
}

// A sane factor, whatever the engine says.
double PixelsPerDipOf(cef_engine::Engine& engine, const ScreenRect& area) {
  // PlaceNewWindow divides by this value, so zero, negative and non-finite answers become 1.
  const double factor = engine.PixelsPerDip(area);
  return std::isfinite(factor) && factor > 0 ? factor : 1.0;
}

}  // namespace

ScreenRect ChooseWorkArea(const std::vector<ScreenRect>& work_areas,
                          const ScreenRect& anchor) {
  if (work_areas.empty())
    return ScreenRect();
  return work_areas[ChooseWorkAreaIndex(work_areas, anchor)];
}

Placement PlaceWindow(const PlacementRequest& request,
                      const ScreenRect& area,
                      const FrameInsets& frame) {
  // The default: the window, frame included, three quarters of the area.
  int default_width = kFallbackWidth;
  int default_height = kFallbackHeight;
  if (!area.empty()) {
    // A work area 1920 wide with side frames of 8 gives 1440 - 16 = 1424 of content.
    default_width = area.width * 3 / 4 - frame.left - frame.right;
    default_height = area.height * 3 / 4 - frame.top - frame.bottom;
  }
  // Centring counts as a request, while outer_size and device_independent alone do not.
  const bool nothing_asked = !request.x && !request.y && !request.width &&
                             !request.height && !request.centred;
  // A length of 0 tells PlaceSpan that there is no area to fit into or centre on.
  const Span horizontal = PlaceSpan(
      request.x, request.width, request.outer_size, request.centred, area.x,
      area.empty() ? 0 : area.width, frame.left, frame.right, default_width);
  const Span vertical = PlaceSpan(
      request.y, request.height, request.outer_size, request.centred, area.y,
      area.empty() ? 0 : area.height, frame.top, frame.bottom, default_height);
  Placement placement;
  placement.system_default = nothing_asked;
  placement.x = horizontal.start;
  placement.y = vertical.start;
  placement.width = horizontal.length;
  placement.height = vertical.length;
  return placement;
}

double PlaceNewWindow(cef_engine::Engine& engine,
                      const PlacementRequest& request,
                      cef_engine::WindowId opener,
                      cef_engine::WindowParams* params) {
  const std::vector<ScreenRect> areas = engine.WorkAreas();
  // Runs parallel to the areas: the same index names a screen and its factor.
  std::vector<double> factors;
  for (const ScreenRect& area : areas)
    factors.push_back(PixelsPerDipOf(engine, area));
  // As in Chromium, a window goes to the screen it was asked onto. A
  // position in device-independent pixels is looked for among the screens
  // as those pixels see them: each screen's own pixels scaled down by its
  // factor.
  size_t chosen = 0;
  // One coordinate alone does not pick a screen; the opener then decides, and the coordinate is
  // still applied there.
  if (request.x && request.y) {
    // A missing size counts as 1, so that a bare position still has an extent to overlap a screen
    // with.
    const ScreenRect anchor{*request.x, *request.y,
                            std::max(1, request.width.value_or(1)),
                            std::max(1, request.height.value_or(1))};
    std::vector<ScreenRect> seen = areas;
    if (request.device_independent) {
      for (size_t i = 0; i < seen.size(); ++i) {
        // At a factor of 2, an area starting at 1920 and 3840 wide is seen as starting at 960 and
        // 1920 wide.
        const double down = 1.0 / factors[i];
        seen[i] = ScreenRect{*Scaled(seen[i].x, down), *Scaled(seen[i].y, down),
                             *Scaled(seen[i].width, down),
                             *Scaled(seen[i].height, down)};
      }
    }
    chosen = ChooseWorkAreaIndex(seen, anchor);
  } else if (opener) {
    chosen = ChooseWorkAreaIndex(areas, engine.WindowBounds(opener));
  }
  // With no screens, the chosen index 0 points at nothing, so an empty area and a factor of 1
  // stand in.
  const ScreenRect area = areas.empty() ? ScreenRect() : areas[chosen];
  const double factor = areas.empty() ? 1.0 : factors[chosen];
  PlacementRequest asked = request;
  // Scaling waits until the screen is known, because its factor applies: a width of 400 at 1.5
  // becomes 600. The work area and frame are used as the engine reports them.
  if (request.device_independent) {
    asked.x = Scaled(request.x, factor);
    asked.y = Scaled(request.y, factor);
    asked.width = Scaled(request.width, factor);
    asked.height = Scaled(request.height, factor);
  }
  const Placement placement =
      PlaceWindow(asked, area, engine.WindowFrameOf(*params));
  params->use_default_position = placement.system_default;
  params->use_default_size = placement.system_default;
  params->x = placement.x;
  params->y = placement.y;
  params->width = placement.width;
  params->height = placement.height;
  return factor;
}

double PixelsPerDipOfWindow(cef_engine::Engine& engine,
                            cef_engine::WindowId window) {
  const std::vector<ScreenRect> areas = engine.WorkAreas();
  if (areas.empty())
    return 1.0;
  // Without a window the bounds stay empty, which selects the first area.
  const ScreenRect bounds = window ? engine.WindowBounds(window) : ScreenRect();
  return PixelsPerDipOf(engine, areas[ChooseWorkAreaIndex(areas, bounds)]);
}

}  // namespace cef_internal
