#include "platform/engines/win32/on_screen.h"

#include <algorithm>

namespace win32_engine {

bool ShownRect(HWND window, RECT* rect) {
  if (!window || !GetWindowRect(window, rect))
    return false;
  if (!IsIconic(window))
    return true;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(window, &placement))
    return true;
  *rect = placement.rcNormalPosition;
  // The placement is in the coordinates of the work area (they differ
  // from the screen's with a task bar on the left or at the top), except
  // for tool windows.
  if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST),
                        &monitor)) {
      OffsetRect(rect, monitor.rcWork.left - monitor.rcMonitor.left,
                 monitor.rcWork.top - monitor.rcMonitor.top);
    }
  }
  return true;
}

RECT OnWorkArea(const RECT& rect) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST),
                       &monitor)) {
    return rect;
  }
  const RECT& work = monitor.rcWork;
  const LONG width = std::min(rect.right - rect.left, work.right - work.left);
  const LONG height = std::min(rect.bottom - rect.top, work.bottom - work.top);
  // The far edges first, so that the near ones end up on the area.
  const LONG left =
      std::max(std::min(rect.left, work.right - width), work.left);
  const LONG top = std::max(std::min(rect.top, work.bottom - height), work.top);
  return RECT{left, top, left + width, top + height};
}

}  // namespace win32_engine
