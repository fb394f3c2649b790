#include "platform/engines/win32/full_screen.h"

#include <string>

#include "platform/core/page_texts.h"
#include "platform/engines/win32/dpi.h"
#include "platform/engines/win32/wide_strings.h"

namespace win32_engine {

namespace {

constexpr wchar_t kNoticeClass[] = L"VarnholtFullScreenNotice";
constexpr UINT_PTR kHideTimer = 1;

// What full screen takes off the window: its caption and its frame.
constexpr LONG kFrameStyle = WS_CAPTION | WS_THICKFRAME;
constexpr LONG kFrameExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE |
                               WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;

// The notice: white on dark grey, nearly opaque, a little below the top
// of the screen, centred. Sizes at 100 %.
constexpr COLORREF kNoticeBackground = RGB(32, 33, 36);
constexpr COLORREF kNoticeText = RGB(255, 255, 255);
constexpr BYTE kNoticeOpacity = 230;
constexpr int kNoticePaddingX = 24;
constexpr int kNoticePaddingY = 12;
constexpr int kNoticeTop = 24;

std::wstring NoticeText() {
  return WideFromUtf16(cef_internal::kFullScreenNotice);
}

HFONT FontOf(HWND notice) {
  return reinterpret_cast<HFONT>(GetWindowLongPtrW(notice, GWLP_USERDATA));
}

LRESULT CALLBACK NoticeProc(HWND notice,
                            UINT message,
                            WPARAM wparam,
                            LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(notice, &paint);
      RECT area;
      GetClientRect(notice, &area);
      HBRUSH background = CreateSolidBrush(kNoticeBackground);
      FillRect(dc, &area, background);
      DeleteObject(background);
      HGDIOBJ old_font = SelectObject(dc, FontOf(notice));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, kNoticeText);
      const std::wstring text = NoticeText();
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old_font);
      EndPaint(notice, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills it all.
    case WM_TIMER:
      if (wparam == kHideTimer) {
        KillTimer(notice, kHideTimer);
        ShowWindow(notice, SW_HIDE);
        return 0;
      }
      break;
    // The keys and the mouse stay with the page below: Esc must reach the
    // runtime, and a click is the page's.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_CLOSE:
      // Not the user's to close (a desktop may ask every window to); it
      // goes by itself, and with its window.
      return 0;
  }
  return DefWindowProcW(notice, message, wparam, lparam);
}

}  // namespace

// static
bool FullScreen::RegisterNoticeClass(HINSTANCE instance) {
  WNDCLASSEXW notice_class = {};
  notice_class.cbSize = sizeof(notice_class);
  notice_class.lpfnWndProc = &NoticeProc;
  notice_class.hInstance = instance;
  notice_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  notice_class.lpszClassName = kNoticeClass;
  return RegisterClassExW(&notice_class) != 0;
}

// static
void FullScreen::UnregisterNoticeClass(HINSTANCE instance) {
  UnregisterClassW(kNoticeClass, instance);
}

FullScreen::~FullScreen() {
  Close();
}

void FullScreen::Enter(HWND window, HFONT font, UINT dpi) {
  if (!active_) {
    placement_ = {};
    placement_.length = sizeof(placement_);
    if (!GetWindowPlacement(window, &placement_))
      return;
    // A maximized window is made normal first, to be maximized again from
    // the placement when it leaves: Windows may keep a window that is
    // maximized already where it is when it is told to maximize.
    if (IsZoomed(window))
      ShowWindow(window, SW_SHOWNOACTIVATE);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG ex_style = GetWindowLongW(window, GWL_EXSTYLE);
    removed_style_ = style & kFrameStyle;
    removed_ex_style_ = ex_style & kFrameExStyle;
    SetWindowLongW(window, GWL_STYLE, style & ~kFrameStyle);
    SetWindowLongW(window, GWL_EXSTYLE, ex_style & ~kFrameExStyle);
    active_ = true;
  }
  CoverMonitor(window);
  ShowNotice(window, font, dpi);
}

void FullScreen::CoverMonitor(HWND window) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
                       &monitor)) {
    return;
  }
  // The monitor's whole area, not its work area: over the task bar.
  const RECT& area = monitor.rcMonitor;
  SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
               area.bottom - area.top,
               SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void FullScreen::ShowNotice(HWND window, HFONT font, UINT dpi) {
  if (!notice_ || !IsWindow(notice_)) {
    // Owned by the window, so above it and gone with it; layered and
    // transparent to the mouse, so that a click goes to the page.
    notice_ = CreateWindowExW(
        WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
        kNoticeClass, NoticeText().c_str(), WS_POPUP | WS_DISABLED, 0, 0, 0, 0,
        window, nullptr,
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)),
        nullptr);
    if (!notice_)
      return;
    SetLayeredWindowAttributes(notice_, 0, kNoticeOpacity, LWA_ALPHA);
  }
  if (!font)
    font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SetWindowLongPtrW(notice_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(font));

  const std::wstring text = NoticeText();
  RECT size = {};
  HDC dc = GetDC(notice_);
  HGDIOBJ old_font = SelectObject(dc, font);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &size,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old_font);
  ReleaseDC(notice_, dc);
  const int width =
      size.right - size.left + 2 * ScaleForDpi(kNoticePaddingX, dpi);
  const int height =
      size.bottom - size.top + 2 * ScaleForDpi(kNoticePaddingY, dpi);

  RECT screen;
  GetWindowRect(window, &screen);
  SetWindowPos(notice_, HWND_TOP,
               screen.left + (screen.right - screen.left - width) / 2,
               screen.top + ScaleForDpi(kNoticeTop, dpi), width, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(notice_, nullptr, TRUE);
  // Shown again, it stays its full time again.
  SetTimer(notice_, kHideTimer, cef_internal::kFullScreenNoticeMs, nullptr);
}

void FullScreen::Leave(HWND window) {
  if (!active_)
    return;
  active_ = false;
  if (notice_) {
    KillTimer(notice_, kHideTimer);
    ShowWindow(notice_, SW_HIDE);
  }
  SetWindowLongW(window, GWL_STYLE,
                 GetWindowLongW(window, GWL_STYLE) | removed_style_);
  SetWindowLongW(window, GWL_EXSTYLE,
                 GetWindowLongW(window, GWL_EXSTYLE) | removed_ex_style_);
  WINDOWPLACEMENT placement = placement_;
  if (IsIconic(window)) {
    // Minimised meanwhile: it stays so, and comes back as it was.
    if (placement.showCmd == SW_SHOWMAXIMIZED)
      placement.flags |= WPF_RESTORETOMAXIMIZED;
    placement.showCmd = SW_SHOWMINNOACTIVE;
    SetWindowPlacement(window, &placement);
  } else if (placement.showCmd == SW_SHOWMAXIMIZED) {
    // Maximized straight from full screen, not by way of its restored size
    // (which SetWindowPlacement would show for a moment, and which wine
    // without a window manager takes for the window's last word). The
    // placement then only gives back that size for when it is restored;
    // the window stays where maximizing put it, wherever the placement's
    // maximized position would have it.
    ShowWindow(window, SW_MAXIMIZE);
    RECT maximized;
    GetWindowRect(window, &maximized);
    SetWindowPlacement(window, &placement);
    SetWindowPos(window, nullptr, maximized.left, maximized.top,
                 maximized.right - maximized.left,
                 maximized.bottom - maximized.top,
                 SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
  } else {
    // The page may leave while the user is in another window.
    placement.showCmd = SW_SHOWNOACTIVATE;
    SetWindowPlacement(window, &placement);
  }
  // The frame is drawn again.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER |
                   SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void FullScreen::Close() {
  active_ = false;
  if (notice_ && IsWindow(notice_))
    DestroyWindow(notice_);
  notice_ = nullptr;
}

}  // namespace win32_engine
