// What a window of the Windows engine shows where no page can: the reason
// in words (no runtime, a runtime that failed, a page that stopped) and,
// for a stopped page, a Reload button; and its caption's note.

#include <algorithm>
#include <string>

#include "platform/core/page_texts.h"
#include "platform/engines/win32/dpi.h"
#include "platform/engines/win32/notices.h"
#include "platform/engines/win32/wide_strings.h"
#include "platform/engines/win32/win32_engine.h"

namespace win32_engine {

namespace {

// Space around the message that stands for a page; these sizes are at
// 100 % and scale with the window's DPI.
constexpr int kTextMargin = 24;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 28;

}  // namespace

std::wstring Win32Engine::MessageFor(const Window* window) const {
  switch (runtime_.state()) {
    case Runtime::State::kStarting:
      return std::wstring();
    case Runtime::State::kMissing:
      return kRuntimeMissingText;
    case Runtime::State::kFailed:
      return RuntimeFailedText(runtime_.error());
    case Runtime::State::kReady:
      break;
  }
  auto it = browsers_.find(window->browser);
  return it == browsers_.end() ? std::wstring() : it->second.view->message();
}

bool Win32Engine::PageStopped(const Window* window) const {
  auto it = browsers_.find(window->browser);
  return runtime_.state() == Runtime::State::kReady && it != browsers_.end() &&
         it->second.view->page_stopped();
}

void Win32Engine::ShowCaption(Window* window) {
  const std::wstring shown =
      PageStopped(window) ? WideFromUtf16(cef_internal::StoppedPageCaption(
                                Utf16FromWide(window->caption)))
                          : window->caption;
  // Past our own WM_SETTEXT, which takes a caption of the program's.
  DefWindowProcW(window->hwnd, WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(shown.c_str()));
}

void Win32Engine::UseWindowFont(const Window* window, HWND control) {
  SendMessageW(control, WM_SETFONT,
               reinterpret_cast<WPARAM>(resources_.FontFor(window->dpi)),
               FALSE);
}

void Win32Engine::Layout(Window* window) {
  RECT client;
  GetClientRect(window->hwnd, &client);
  auto browser = browsers_.find(window->browser);
  if (browser != browsers_.end())
    browser->second.view->SetBounds(client);

  const std::wstring text = MessageFor(window);
  const bool stopped = PageStopped(window);
  if (window->reload && !stopped)
    ::ShowWindow(window->reload, SW_HIDE);
  if (text.empty()) {
    if (window->message)
      ::ShowWindow(window->message, SW_HIDE);
    return;
  }
  if (!window->message) {
    window->message = CreateWindowExW(
        0, L"EDIT", L"",
        WS_CHILD | ES_MULTILINE | ES_READONLY | ES_CENTER | ES_NOHIDESEL, 0, 0,
        0, 0, window->hwnd, nullptr, instance_, nullptr);
    if (!window->message)
      return;
    UseWindowFont(window, window->message);
  }
  const int length = GetWindowTextLengthW(window->message);
  std::wstring shown(length + 1, L'\0');
  shown.resize(GetWindowTextW(window->message, shown.data(), length + 1));
  if (shown != text)
    SetWindowTextW(window->message, text.c_str());

  // As wide as the window allows, as tall as its lines, centred with the
  // button below it, if any.
  const int margin = ScaleForDpi(kTextMargin, window->dpi);
  const int button_width = ScaleForDpi(kButtonWidth, window->dpi);
  const int button_height = ScaleForDpi(kButtonHeight, window->dpi);
  const int button_room = stopped ? button_height + margin : 0;
  const int width = std::max<int>(client.right - 2 * margin, 1);
  const int room = std::max<int>(client.bottom - 2 * margin - button_room, 1);
  MoveWindow(window->message, margin, margin, width, room, FALSE);
  const int lines =
      static_cast<int>(SendMessageW(window->message, EM_GETLINECOUNT, 0, 0));
  HDC dc = GetDC(window->message);
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(
                                          window->message, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old_font);
  ReleaseDC(window->message, dc);
  const int height = std::min<int>(
      room, lines * (metrics.tmHeight + metrics.tmExternalLeading) + 4);
  const int top = margin + (room - height) / 2;
  MoveWindow(window->message, margin, top, width, height, TRUE);
  ::ShowWindow(window->message, SW_SHOWNA);

  if (!stopped)
    return;
  if (!window->reload) {
    window->reload = CreateWindowExW(
        0, L"BUTTON", L"&Reload", WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
        0, 0, 0, window->hwnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kReloadId)), instance_,
        nullptr);
    if (!window->reload)
      return;
    UseWindowFont(window, window->reload);
  }
  MoveWindow(window->reload, (client.right - button_width) / 2,
             top + height + margin, button_width, button_height, TRUE);
  if (!IsWindowVisible(window->reload)) {
    ::ShowWindow(window->reload, SW_SHOWNA);
    // Enter or space reloads, as the button has the keyboard.
    if (GetActiveWindow() == window->hwnd)
      SetFocus(window->reload);
  }
}

}  // namespace win32_engine
