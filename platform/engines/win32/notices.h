// What the Windows engine's windows say when they cannot show a page, in
// one place. Each says what happened and what the user can do.

#ifndef PLATFORM_ENGINES_WIN32_NOTICES_H_
#define PLATFORM_ENGINES_WIN32_NOTICES_H_

#include <windows.h>

#include <cwchar>
#include <string>

namespace win32_engine {

inline constexpr wchar_t kRuntimeMissingText[] =
    L"varnholt shows web pages with the Microsoft Edge WebView2 Runtime, "
    L"which is not installed on this computer.\r\n\r\n"
    L"The runtime is free. Download it from Microsoft (the Evergreen "
    L"Bootstrapper or the Evergreen Standalone Installer) at\r\n"
    L"https://developer.microsoft.com/microsoft-edge/webview2/\r\n"
    L"then install it and start varnholt again.";

inline constexpr wchar_t kBrowserProcessGoneText[] =
    L"The Microsoft Edge WebView2 Runtime stopped unexpectedly, so this "
    L"window can no longer show pages.\r\n\r\nClose it and start varnholt "
    L"again.";

inline std::wstring WithError(const wchar_t* format, HRESULT error) {
  wchar_t text[512];
  std::swprintf(text, sizeof(text) / sizeof(text[0]), format,
                static_cast<unsigned long>(error));
  return text;
}

inline std::wstring RuntimeFailedText(HRESULT error) {
  return WithError(
      L"The Microsoft Edge WebView2 Runtime could not be started (error "
      L"0x%08lX).\r\n\r\nInstalling it again from\r\n"
      L"https://developer.microsoft.com/microsoft-edge/webview2/\r\n"
      L"may help; then start varnholt again.",
      error);
}

inline std::wstring CouldNotCreateText(HRESULT error) {
  return WithError(
      L"This window cannot show its page: the Microsoft Edge WebView2 "
      L"Runtime could not make a browser for it (error 0x%08lX).\r\n\r\n"
      L"Close it and start varnholt again.",
      error);
}

// The question for a page that stopped answering: wait for it, or end it.
inline constexpr wchar_t kPageUnresponsiveTitle[] = L"Page unresponsive";
inline constexpr wchar_t kPageUnresponsiveText[] =
    L"You can wait for it to become responsive or exit the page.";
inline constexpr wchar_t kPageUnresponsiveExit[] = L"&Exit page";
inline constexpr wchar_t kPageUnresponsiveWait[] = L"&Wait";

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_NOTICES_H_
