#include "platform/engines/qt/qt_zoom.h"

#include <array>
#include <cstddef>

namespace qt_engine {

namespace {

constexpr std::array<double, 17> kLevels = {
    0.25, 1.0 / 3, 0.5,  2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
    1.25, 1.5,     1.75, 2.0,     2.5,  3.0, 4.0, 5.0};

// Factors this close are one level: Qt hands a factor back through
// Chromium's zoom level, a logarithm, and it returns a little off.
constexpr double kSame = 0.001;

}  // namespace

double SteppedZoomFactor(double current, int steps) {
  while (steps > 0) {
    size_t next = 0;
    while (next < kLevels.size() && kLevels[next] <= current + kSame)
      ++next;
    current = next < kLevels.size() ? kLevels[next] : kLevels.back();
    --steps;
  }
  while (steps < 0) {
    size_t below = kLevels.size();
    while (below > 0 && kLevels[below - 1] >= current - kSame)
      --below;
    current = below > 0 ? kLevels[below - 1] : kLevels.front();
    ++steps;
  }
  return current;
}

}  // namespace qt_engine
