#include "platform/engines/win32/window_dialogs.h"

#include <utility>
#include <vector>

#include "platform/engines/win32/on_screen.h"

namespace win32_engine {

namespace {

using cef_engine::BrowserId;

constexpr wchar_t kOwnerClass[] = L"VarnholtDialogOwner";

// Registers once, on the first call; a failure is kept as 0 and not tried again.
ATOM OwnerClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW owner_class = {};
    owner_class.cbSize = sizeof(owner_class);
    owner_class.lpfnWndProc = &DefWindowProcW;
    owner_class.hInstance = GetModuleHandleW(nullptr);
    owner_class.lpszClassName = kOwnerClass;
    return RegisterClassExW(&owner_class);
  }();
  return atom;
}

struct OwnedSearch {
  HWND owner;
  std::vector<HWND> found;
};

// Takes direct ownership only: a window owned by the dialog itself is not collected.
BOOL CALLBACK CollectOwned(HWND hwnd, LPARAM lparam) {
  auto* search = reinterpret_cast<OwnedSearch*>(lparam);
  if (GetWindow(hwnd, GW_OWNER) == search->owner)
    search->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

WindowDialogs::WindowDialogs(
    std::function<HWND(BrowserId)> window_of,
    std::function<void(std::function<void()>)> post_task)
    : window_of_(std::move(window_of)), post_task_(std::move(post_task)) {}

WindowDialogs::~WindowDialogs() {
  Clear();
}

void WindowDialogs::Add(BrowserId browser,
                        std::function<void(HWND owner)> show,
                        std::function<void()> cancel,
                        OnClose on_close,
                        bool of_page) {
  waiting_.push_back(
      Dialog{browser, std::move(show), std::move(cancel), on_close, of_page});
  ScheduleNext();
}

void WindowDialogs::OnCloseRequested(BrowserId browser) {
  Dismiss(browser, /*all=*/false);
}

void WindowDialogs::SetClosing(BrowserId browser, bool closing) {
  gates_[browser].SetClosing(closing);
  if (closing)
    Dismiss(browser, /*all=*/false);
}

bool WindowDialogs::closing(BrowserId browser) const {
  auto gate = gates_.find(browser);
  return gate != gates_.end() && gate->second.closing();
}

void WindowDialogs::OnBrowserGone(BrowserId browser) {
  gates_[browser].SetGone();
  Dismiss(browser, /*all=*/true);
}

void WindowDialogs::OnPageGone(BrowserId browser) {
  Dismiss(browser, /*all=*/true, /*page_only=*/true);
}

void WindowDialogs::Clear() {
  std::deque<Dialog> waiting;
  // Emptied first, since a cancel callback may call Add and change waiting_ during the loop.
  waiting.swap(waiting_);
  for (Dialog& dialog : waiting) {
    if (dialog.cancel)
      dialog.cancel();
  }
}

void WindowDialogs::Dismiss(BrowserId browser, bool all, bool page_only) {
  if (showing_ && shown_browser_ == browser &&
      cef_internal::DialogGate::Dismisses(shown_on_close_, all) &&
      (!page_only || shown_of_page_)) {
    CancelShown();
  }
  std::vector<Dialog> dismissed;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->browser == browser &&
        cef_internal::DialogGate::Dismisses(it->on_close, all) &&
        (!page_only || it->of_page)) {
      dismissed.push_back(std::move(*it));
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  // Each answer may queue or dismiss others: work on the list taken.
  for (Dialog& dialog : dismissed) {
    if (dialog.cancel)
      dialog.cancel();
  }
}

void WindowDialogs::ScheduleNext() {
  // One task is enough: three Adds in a row post one, and ShowNext schedules again after each
  // dialog.
  if (next_scheduled_ || showing_ || waiting_.empty())
    return;
  next_scheduled_ = true;
  // From a task of its own: never inside the runtime's event or the
  // caller that queued it.
  post_task_([this] {
    next_scheduled_ = false;
    ShowNext();
  });
}

void WindowDialogs::ShowNext() {
  if (showing_)
    return;
  while (!waiting_.empty()) {
    Dialog dialog = std::move(waiting_.front());
    waiting_.pop_front();
    auto gate = gates_.find(dialog.browser);
    if (gate != gates_.end() && !gate->second.MayShow(dialog.on_close)) {
      if (dialog.cancel)
        dialog.cancel();
      continue;
    }
    const HWND window = window_of_ ? window_of_(dialog.browser) : nullptr;
    const HWND owner = MakeOwner(window);
    showing_ = true;
    shown_browser_ = dialog.browser;
    shown_on_close_ = dialog.on_close;
    shown_of_page_ = dialog.of_page;
    shown_owner_ = owner;
    shown_dismissed_ = false;
    // Runs the dialog's modal loop, in which tasks and events go on.
    dialog.show(owner);
    showing_ = false;
    shown_browser_ = 0;
    shown_owner_ = nullptr;
    shown_dismissed_ = false;
    if (owner && IsWindow(owner)) {
      // A modal dialog hands the activation back to its owner, which is
      // hidden: the page's window takes it instead.
      if (GetActiveWindow() == owner && window && IsWindow(window))
        SetActiveWindow(window);
      DestroyWindow(owner);
    }
    ScheduleNext();
    return;
  }
}

HWND WindowDialogs::MakeOwner(HWND window) {
  if (!OwnerClass())
    return window;
  RECT area = {};
  if (!ShownRect(window, &area))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // Over the page's window as the user sees it (or will again, once it is
  // restored), so that a dialog centred on it is centred on the page, and
  // no further out than the screen, so that the dialog is on it; never
  // shown.
  area = OnWorkArea(area);
  HWND owner =
      CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, area.left,
                      area.top, area.right - area.left, area.bottom - area.top,
                      window, nullptr, GetModuleHandleW(nullptr), nullptr);
  return owner ? owner : window;
}

void WindowDialogs::CancelShown() {
  shown_dismissed_ = true;
  if (!shown_owner_)
    return;
  OwnedSearch search{shown_owner_, {}};
  EnumThreadWindows(GetCurrentThreadId(), &CollectOwned,
                    reinterpret_cast<LPARAM>(&search));
  for (HWND dialog : search.found) {
    // Posted, not sent: the dialog handles it as a press of Cancel in its own loop, after this
    // returns.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

}  // namespace win32_engine
