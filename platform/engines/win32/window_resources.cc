#include "platform/engines/win32/window_resources.h"

#include "platform/engines/win32/dpi.h"
#include "platform/engines/win32/full_screen.h"

namespace win32_engine {

namespace {

// The two icon groups of the image: the large icon and the small one.
constexpr WORD kIconResource = 100;
constexpr WORD kSmallIconResource = 101;

HICON LoadIconResource(HINSTANCE instance, WORD id, int size_metric) {
  const int size = GetSystemMetrics(size_metric);
  return static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
}

}  // namespace

WindowResources::~WindowResources() {
  Release();
}

bool WindowResources::Register(HINSTANCE instance, WNDPROC window_proc) {
  instance_ = instance;
  icon_ = LoadIconResource(instance_, kIconResource, SM_CXICON);
  small_icon_ = LoadIconResource(instance_, kSmallIconResource, SM_CXSMICON);

  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance_;
  window_class.hIcon = icon_;
  window_class.hIconSm = small_icon_;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  window_class_ = RegisterClassExW(&window_class);

  // Without it full screen goes on, only without its notice.
  notice_class_ = FullScreen::RegisterNoticeClass(instance_);
  return window_class_ != 0;
}

void WindowResources::Release() {
  if (window_class_) {
    UnregisterClassW(kWindowClass, instance_);
    window_class_ = 0;
  }
  if (notice_class_) {
    FullScreen::UnregisterNoticeClass(instance_);
    notice_class_ = false;
  }
  for (auto& [dpi, font] : fonts_) {
    if (font)
      DeleteObject(font);
  }
  fonts_.clear();
  if (icon_) {
    DestroyIcon(icon_);
    icon_ = nullptr;
  }
  if (small_icon_) {
    DestroyIcon(small_icon_);
    small_icon_ = nullptr;
  }
}

HFONT WindowResources::FontFor(UINT dpi) {
  auto it = fonts_.find(dpi);
  if (it == fonts_.end())
    it = fonts_.emplace(dpi, CreateMessageFont(dpi)).first;
  return it->second ? it->second
                    : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace win32_engine
