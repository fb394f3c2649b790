/*
 * Both methods only fill in a window description: no window is created here, and fields they do
 * not assign keep their earlier values.
 */
#include "platform/cef/cef_types.h"

void CefWindowInfo::SetAsPopup(CefWindowHandle parent,
                               const CefString& window_name) {
  style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
  parent_window = parent;
  bounds = CefRect(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
  this->window_name = window_name;
}

void CefWindowInfo::SetAsChild(CefWindowHandle parent, const CefRect& bounds) {
  style =
      WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE;
  parent_window = parent;
  this->bounds = bounds;
}
