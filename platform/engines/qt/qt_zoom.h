// The zoom levels a page steps through with Ctrl+plus, Ctrl+minus and
// Ctrl+wheel: Chromium's own.

#ifndef PLATFORM_ENGINES_QT_QT_ZOOM_H_
#define PLATFORM_ENGINES_QT_QT_ZOOM_H_

namespace qt_engine {

// The zoom factor |steps| levels above (below, when negative) |current|,
// among Chromium's levels from 25 % to 500 %; a factor between two levels
// (a page zoomed by other means) steps to the next one in that direction.
// The ends stay where they are.
double SteppedZoomFactor(double current, int steps);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_ZOOM_H_
