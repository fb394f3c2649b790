// Where a new top-level window opens and how big: one rule for every
// engine. The engine reports what its window system knows (the screens'
// work areas, the frame it draws, where the opener is); the rule keeps
// every window on one screen, whole.

#ifndef PLATFORM_CORE_WINDOW_PLACEMENT_H_
#define PLATFORM_CORE_WINDOW_PLACEMENT_H_

#include <optional>
#include <vector>

#include "platform/core/engine.h"

namespace cef_internal {

// The smallest content area a window gets, whatever a page asks: as in
// Chromium, a page cannot hide a popup by making it tiny.
inline constexpr int kMinimumContentSize = 100;

// What is asked of a new window; each value may be left open.
struct PlacementRequest {
  // The window's top-left, frame included.
  std::optional<int> x;
  std::optional<int> y;
  // The content's size (a page's innerWidth and innerHeight, a Views
  // window's preferred size), or with |outer_size| the whole window's
  // (Win32 bounds given by the program).
  std::optional<int> width;
  std::optional<int> height;
  bool outer_size = false;
  // Without a position, the window is centred on the work area instead of
  // going to its top-left corner.
  bool centred = false;
  // Position and size are device-independent pixels (a Views window's
  // bounds), not the engine's window pixels: they are scaled to the
  // screen the window opens on.
  bool device_independent = false;
};

struct Placement {
  // Nothing was asked: the window system chooses position and size, as it
  // does for any program's window. |width| and |height| still hold the
  // default size, for window systems that have none.
  bool system_default = false;
  // The window's top-left, frame included.
  int x = 0;
  int y = 0;
  // The content's size.
  int width = 0;
  int height = 0;
};

// The work area a window opens on: that of the screen holding the largest
// part of |anchor| (the opener's window, or the bounds asked for), else of
// the screen nearest to it; the primary screen's (the first) when |anchor|
// is empty. Empty when there is no screen.
cef_engine::ScreenRect ChooseWorkArea(
    const std::vector<cef_engine::ScreenRect>& work_areas,
    const cef_engine::ScreenRect& anchor);

// Places a window on |area| (empty: no screen known, nothing is fitted):
// - nothing asked, and not |centred|: the window system's default (the
//   size, for window systems without one: the window three quarters of
//   the work area, as Windows makes it);
// - a size asked is honoured, a missing one is the default's; the content
//   is at least kMinimumContentSize and the window, frame included, no
//   larger than the work area;
// - a position asked is honoured; a missing one is the work area's left or
//   top edge (centred with |centred|);
// - the window is then moved, as little as it takes, to lie whole on the
//   work area: its top-left corner always does.
Placement PlaceWindow(const PlacementRequest& request,
                      const cef_engine::ScreenRect& area,
                      const cef_engine::FrameInsets& frame);

// Fills the placement in |params| (whose kind and style are set) for a
// window asked for by |request|, from what |engine| knows of the screens
// and its frames. It opens on the screen at the position asked for, else on
// that of the window |opener| (0: none), else on the primary screen.
// Answers the engine's pixels per device-independent pixel there.
double PlaceNewWindow(cef_engine::Engine& engine,
                      const PlacementRequest& request,
                      cef_engine::WindowId opener,
                      cef_engine::WindowParams* params);

// The engine's pixels per device-independent pixel on the screen of the
// window |window| (the primary screen's for 0 or an unknown window).
double PixelsPerDipOfWindow(cef_engine::Engine& engine,
                            cef_engine::WindowId window);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_WINDOW_PLACEMENT_H_
