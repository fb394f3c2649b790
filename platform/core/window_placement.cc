#include "platform/core/window_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace cef_internal {

namespace {

using cef_engine::FrameInsets;
using cef_engine::ScreenRect;

// Where no screen is known, a window left to the system gets this content.
constexpr int kFallbackWidth = 1024;
constexpr int kFallbackHeight = 768;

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
  if (length)
    content = outer_length ? *length - frame : *length;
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
  if (fits) {
    // The far edge first, so that a window larger than the area (only
    // when the frame alone is) keeps its near edge on it.
    first = std::min<int64_t>(first, int64_t{area_start} + area_length - outer);
    first = std::max<int64_t>(first, area_start);
  }
  return Span{static_cast<int>(first), static_cast<int>(content)};
}

}  // namespace

ScreenRect ChooseWorkArea(const std::vector<ScreenRect>& work_areas,
                          const ScreenRect& anchor) {
  if (work_areas.empty())
    return ScreenRect();
  if (anchor.empty())
    return work_areas.front();
  const ScreenRect* best = &work_areas.front();
  int64_t best_overlap = -1;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (const ScreenRect& area : work_areas) {
    const int64_t overlap = Overlap(area, anchor);
    const int64_t distance = DistanceSquared(area, anchor);
    // The largest overlap wins; among screens it misses, the nearest.
    if (overlap > best_overlap ||
        (overlap == 0 && best_overlap == 0 && distance < best_distance)) {
      best = &area;
      best_overlap = overlap;
      best_distance = distance;
    }
  }
  return *best;
}

Placement PlaceWindow(const PlacementRequest& request,
                      const ScreenRect& area,
                      const FrameInsets& frame) {
  // The default: the window, frame included, three quarters of the area.
  int default_width = kFallbackWidth;
  int default_height = kFallbackHeight;
  if (!area.empty()) {
    default_width = area.width * 3 / 4 - frame.left - frame.right;
    default_height = area.height * 3 / 4 - frame.top - frame.bottom;
  }
  const bool nothing_asked = !request.x && !request.y && !request.width &&
                             !request.height && !request.centred;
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

void PlaceNewWindow(cef_engine::Engine& engine,
                    const PlacementRequest& request,
                    cef_engine::WindowId opener,
                    cef_engine::WindowParams* params) {
  // As in Chromium, a window goes to the screen it was asked onto.
  ScreenRect anchor;
  if (request.x && request.y) {
    anchor = ScreenRect{*request.x, *request.y,
                        std::max(1, request.width.value_or(1)),
                        std::max(1, request.height.value_or(1))};
  } else if (opener) {
    anchor = engine.WindowBounds(opener);
  }
  const Placement placement =
      PlaceWindow(request, ChooseWorkArea(engine.WorkAreas(), anchor),
                  engine.WindowFrameOf(*params));
  params->use_default_position = placement.system_default;
  params->use_default_size = placement.system_default;
  params->x = placement.x;
  params->y = placement.y;
  params->width = placement.width;
  params->height = placement.height;
}

}  // namespace cef_internal
