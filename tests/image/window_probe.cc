// Test helper for the Windows image run under wine: waits for a visible
// top-level window of a window class and prints what the window system
// knows of it.
//
//   window_probe.exe CLASS
//
// Prints "caption=<text> style=0x<style> client=<width>x<height>" and exits
// 0, or exits 1 when no such window appears within 30 seconds.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1)
    return std::string();
  std::string out(size - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe CLASS\n");
    return 2;
  }
  for (int tries = 0; tries < 300; ++tries) {
    HWND hwnd = FindWindowW(argv[1], nullptr);
    if (hwnd && IsWindowVisible(hwnd)) {
      wchar_t caption[256] = {};
      GetWindowTextW(hwnd, caption, 256);
      RECT client = {};
      GetClientRect(hwnd, &client);
      std::printf("caption=%s style=0x%08lX client=%ldx%ld\n",
                  Utf8(caption).c_str(),
                  static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)),
                  client.right - client.left, client.bottom - client.top);
      return 0;
    }
    Sleep(100);
  }
  std::fprintf(stderr, "window_probe: no visible window of that class\n");
  return 1;
}
