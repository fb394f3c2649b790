/*
 * Answers DPI questions on any Windows the program starts on, by looking up the newer calls at run
 * time and falling back step by step to older ones. EnableDpiAwareness belongs at startup, before
 * any window exists, since the awareness it sets decides what the other calls report. A window's
 * DPI comes from the window itself, then from the monitor under its rectangle, then from the
 * system. The sizing and font helpers take such a DPI as an argument and keep no state but the
 * looked-up pointers.
 */
#include "platform/engines/win32/dpi.h"

namespace win32_engine {

namespace {

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2: non-client area, dialogs and
// child windows scaled by Windows too.
const HANDLE kPerMonitorAwareV2 =
    reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
// PROCESS_PER_MONITOR_DPI_AWARE.
constexpr int kProcessPerMonitorAware = 2;
// MDT_EFFECTIVE_DPI: the DPI the user's scale setting gives the monitor.
constexpr int kEffectiveDpi = 0;

// Null when the module or the export is absent, so callers test the result before calling. Nothing
// checks |Function| against the real signature: a wrong parameter list or calling convention would
// still compile.
template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Function>(
                      reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

HMODULE User32() {
  return GetModuleHandleW(L"user32.dll");
}

// Loaded once and kept: its functions are asked for each new window. Only
// from the system's folder; absent before Windows 8.1.
HMODULE Shcore() {
  static const HMODULE shcore =
      LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return shcore;
}

UINT SystemDpi() {
  using GetDpiForSystemFunction = UINT(WINAPI*)();
  // Looked up on the first call only; a null answer is kept as well.
  static const auto get_dpi_for_system =
      Lookup<GetDpiForSystemFunction>(User32(), "GetDpiForSystem");
  if (get_dpi_for_system)
    return get_dpi_for_system();
  // The screen's device context gives the DPI here. The result stays above zero even without one,
  // which matters because CreateMessageFont divides by it.
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen)
    ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

}  // namespace

void EnableDpiAwareness() {
  using SetContextFunction = BOOL(WINAPI*)(HANDLE);
  if (auto set_context = Lookup<SetContextFunction>(
          User32(), "SetProcessDpiAwarenessContext")) {
    if (set_context(kPerMonitorAwareV2))
      return;
    // Set before, by whoever started us or by the system's compatibility
    // settings for this program: that stands.
    if (GetLastError() == ERROR_ACCESS_DENIED)
      return;
  }
  using SetAwarenessFunction = HRESULT(WINAPI*)(int);
  if (auto set_awareness =
          Lookup<SetAwarenessFunction>(Shcore(), "SetProcessDpiAwareness")) {
    // Reached when the newer call is absent or failed for another reason than access denied.
    const HRESULT result = set_awareness(kProcessPerMonitorAware);
    if (SUCCEEDED(result) || result == E_ACCESSDENIED)
      return;
  }
  using SetAwareFunction = BOOL(WINAPI*)();
  if (auto set_aware = Lookup<SetAwareFunction>(User32(), "SetProcessDPIAware"))
    set_aware();
}

UINT DpiOfWindow(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window =
      Lookup<GetDpiForWindowFunction>(User32(), "GetDpiForWindow");
  if (get_dpi_for_window && window) {
    // Zero means the handle is not a valid window; the rectangle is tried next.
    if (const UINT dpi = get_dpi_for_window(window))
      return dpi;
  }
  RECT rect;
  if (window && GetWindowRect(window, &rect))
    return DpiOfRect(rect);
  return SystemDpi();
}

UINT DpiOfRect(const RECT& rect) {
  using GetDpiForMonitorFunction =
      HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto get_dpi_for_monitor =
      Lookup<GetDpiForMonitorFunction>(Shcore(), "GetDpiForMonitor");
  if (get_dpi_for_monitor) {
    UINT x = 0;
    UINT y = 0;
    // A rectangle outside every monitor still gets the nearest one's DPI.
    if (SUCCEEDED(get_dpi_for_monitor(
            MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x,
            &y)) &&
        y > 0) {
      return y;
    }
  }
  return SystemDpi();
}

// MulDiv rounds to the nearest integer: at one and a half times kBaseDpi, 5 becomes 7.5 and so 8.
int ScaleForDpi(int value, UINT dpi) {
  return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

// Takes the wanted client area and answers the whole window's rectangle. FALSE means no menu bar
// is counted.
RECT AdjustForDpi(const RECT& rect, DWORD style, DWORD ex_style, UINT dpi) {
  using AdjustFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi =
      Lookup<AdjustFunction>(User32(), "AdjustWindowRectExForDpi");
  RECT adjusted = rect;
  if (!adjust_for_dpi ||
      !adjust_for_dpi(&adjusted, style, FALSE, ex_style, dpi)) {
    // Starts again from |rect|, in case the failed call changed the copy.
    adjusted = rect;
    AdjustWindowRectEx(&adjusted, style, FALSE, ex_style);
  }
  return adjusted;
}

// The caller owns the font and frees it with DeleteObject; null when it could not be made.
HFONT CreateMessageFont(UINT dpi) {
  using InfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
  static const auto info_for_dpi =
      Lookup<InfoForDpiFunction>(User32(), "SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  if (info_for_dpi && info_for_dpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics),
                                   &metrics, 0, dpi)) {
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics,
                             0)) {
    return nullptr;
  }
  // At the system's DPI: scaled from there.
  metrics.lfMessageFont.lfHeight =
      MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
             static_cast<int>(SystemDpi()));
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace win32_engine
