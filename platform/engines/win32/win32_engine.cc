#include "platform/engines/win32/win32_engine.h"

#include <utility>

#include "platform/base/utf.h"

namespace win32_engine {

namespace {

using cef_engine::BrowserId;
using cef_engine::FrameId;
using cef_engine::WindowId;

constexpr wchar_t kWindowClass[] = L"VarnholtWindow";
constexpr wchar_t kTaskWindowClass[] = L"VarnholtTasks";
constexpr UINT kRunTasksMessage = WM_APP + 1;

// The two icon groups of the image: the large icon and the small one.
constexpr WORD kIconResource = 100;
constexpr WORD kSmallIconResource = 101;

// Style of a Views window: a plain resizable top-level window, hidden
// until the program shows it.
constexpr DWORD kViewsWindowStyle =
    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

constexpr wchar_t kNoEngineText[] =
    L"No browser engine is linked into this build of varnholt, so this "
    L"window cannot show web pages.";

constexpr int kTextMargin = 24;

const wchar_t* Wide(const std::u16string& text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

HICON LoadIconResource(HINSTANCE instance, WORD id, int size_metric) {
  const int size = GetSystemMetrics(size_metric);
  return static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
}

}  // namespace

Win32Engine::Win32Engine() = default;

Win32Engine::~Win32Engine() {
  Shutdown();
}

int Win32Engine::RunSubprocess(const std::vector<std::string>& argv) {
  // Nothing in this build starts helper processes, so none can be asked
  // for; a stray --type=... run ends at once.
  return 0;
}

bool Win32Engine::Initialize(const cef_engine::InitParams& params,
                             cef_engine::EngineObserver* observer) {
  observer_ = observer;
  instance_ = GetModuleHandleW(nullptr);
  icon_ = LoadIconResource(instance_, kIconResource, SM_CXICON);
  small_icon_ = LoadIconResource(instance_, kSmallIconResource, SM_CXSMICON);

  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  // Redrawn whole on every resize: the text is centred.
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &Win32Engine::WindowProc;
  window_class.hInstance = instance_;
  window_class.hIcon = icon_;
  window_class.hIconSm = small_icon_;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  window_class_ = RegisterClassExW(&window_class);

  WNDCLASSEXW task_class = {};
  task_class.cbSize = sizeof(task_class);
  task_class.lpfnWndProc = &Win32Engine::TaskWindowProc;
  task_class.hInstance = instance_;
  task_class.lpszClassName = kTaskWindowClass;
  task_class_ = RegisterClassExW(&task_class);

  if (window_class_ && task_class_) {
    task_window_ = CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0,
                                   HWND_MESSAGE, nullptr, instance_, nullptr);
  }
  if (!task_window_) {
    Shutdown();
    return false;
  }
  SetWindowLongPtrW(task_window_, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(this));

  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics,
                            0)) {
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  return true;
}

void Win32Engine::RunMessageLoop() {
  // Tasks left from a loop that was told to quit run in this one.
  ScheduleTasks();
  MSG message;
  // GetMessageW answers -1 only for a bad argument; looping on it would
  // spin, so it ends the loop like WM_QUIT does.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    ScheduleTasks();
  }
  quit_requested_ = false;
}

void Win32Engine::QuitMessageLoop() {
  quit_requested_ = true;
  PostQuitMessage(0);
}

void Win32Engine::PostTask(std::function<void()> task) {
  tasks_.push_back(std::move(task));
  ScheduleTasks();
}

void Win32Engine::ScheduleTasks() {
  if (task_message_pending_ || tasks_.empty() || !task_window_ ||
      quit_requested_) {
    return;
  }
  // A full queue refuses the message; the loop tries again after the next
  // message it dispatches.
  task_message_pending_ =
      PostMessageW(task_window_, kRunTasksMessage, 0, 0) != FALSE;
}

void Win32Engine::RunTasks() {
  task_message_pending_ = false;
  // Only the tasks queued so far: those they post wait for the next round,
  // so that window messages get their turn in between.
  for (size_t count = tasks_.size(); count > 0 && !tasks_.empty(); --count) {
    if (quit_requested_)
      return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    task();
  }
  ScheduleTasks();
}

void Win32Engine::Shutdown() {
  while (!windows_.empty())
    DestroyWindow(windows_.begin()->first);
  browsers_.clear();
  tasks_.clear();
  task_message_pending_ = false;
  if (task_window_) {
    ::DestroyWindow(task_window_);
    task_window_ = nullptr;
  }
  if (window_class_) {
    UnregisterClassW(kWindowClass, instance_);
    window_class_ = 0;
  }
  if (task_class_) {
    UnregisterClassW(kTaskWindowClass, instance_);
    task_class_ = 0;
  }
  if (font_) {
    DeleteObject(font_);
    font_ = nullptr;
  }
  if (icon_) {
    DestroyIcon(icon_);
    icon_ = nullptr;
  }
  if (small_icon_) {
    DestroyIcon(small_icon_);
    small_icon_ = nullptr;
  }
  observer_ = nullptr;
}

// ---------------------------------------------------------------- Windows

void Win32Engine::CreateWindow(WindowId id,
                               const cef_engine::WindowParams& params) {
  auto window = std::make_unique<Window>();
  window->engine = this;
  window->id = id;
  DWORD style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  if (params.kind == cef_engine::WindowKind::kNative) {
    // Exactly what the program described, CW_USEDEFAULT included: the
    // system picks position and size. A description with WS_VISIBLE shows
    // the window as it is created, as Windows does for any program.
    style = params.style;
    x = params.x;
    y = params.y;
    width = params.width;
    height = params.height;
  } else {
    // The preferred size is the content's; the frame comes on top.
    style = kViewsWindowStyle;
    RECT frame = {0, 0, params.width, params.height};
    AdjustWindowRectEx(&frame, style, FALSE, params.ex_style);
    width = frame.right - frame.left;
    height = frame.bottom - frame.top;
    x = params.use_default_position ? CW_USEDEFAULT : params.x;
    y = params.use_default_position ? CW_USEDEFAULT : params.y;
  }
  // The window's messages find |window| from its first one on.
  Window* state = window.get();
  windows_[id] = std::move(window);
  HWND hwnd =
      CreateWindowExW(params.ex_style, kWindowClass, Wide(params.title), style,
                      x, y, width, height, nullptr, nullptr, instance_, state);
  if (!hwnd) {
    // No window to show and none to close: the core hears a close request,
    // so that the browser meant for it closes and nothing waits for it.
    windows_.erase(id);
    PostTask([this, id] {
      if (observer_)
        observer_->OnWindowCloseRequested(id);
    });
  }
}

void Win32Engine::ShowWindow(WindowId id) {
  Window* window = WindowFor(id);
  if (!window || IsWindowVisible(window->hwnd))
    return;
  // The first window shown takes the show state the process was started
  // with (minimised, maximised, ...).
  ::ShowWindow(window->hwnd, shown_before_ ? SW_SHOWNORMAL : SW_SHOWDEFAULT);
  shown_before_ = true;
}

void Win32Engine::HideWindow(WindowId id) {
  if (Window* window = WindowFor(id))
    ::ShowWindow(window->hwnd, SW_HIDE);
}

void Win32Engine::SetWindowTitle(WindowId id, const std::u16string& title) {
  if (Window* window = WindowFor(id))
    SetWindowTextW(window->hwnd, Wide(title));
}

void* Win32Engine::NativeWindowHandle(WindowId id) {
  Window* window = WindowFor(id);
  return window ? window->hwnd : nullptr;
}

void Win32Engine::DestroyWindow(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end())
    return;
  HWND hwnd = it->second->hwnd;
  // The messages of the window's last moments no longer reach the core.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  ::DestroyWindow(hwnd);
  for (auto& [browser_id, browser] : browsers_) {
    if (browser.window == id)
      browser.window = 0;
  }
  windows_.erase(it);
}

Win32Engine::Window* Win32Engine::WindowFor(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

void Win32Engine::Repaint(WindowId id) {
  if (Window* window = WindowFor(id))
    InvalidateRect(window->hwnd, nullptr, TRUE);
}

// --------------------------------------------------------------- Browsers

void Win32Engine::CreateBrowser(BrowserId browser,
                                const std::string& url,
                                BrowserId opener) {
  browsers_[browser].url = url;
}

void Win32Engine::AttachBrowser(BrowserId browser, WindowId id) {
  auto it = browsers_.find(browser);
  Window* window = WindowFor(id);
  if (it == browsers_.end() || !window)
    return;
  it->second.window = id;
  window->browser = browser;
  Repaint(id);
}

void Win32Engine::FocusBrowser(BrowserId browser) {
  auto it = browsers_.find(browser);
  if (it == browsers_.end())
    return;
  if (Window* window = WindowFor(it->second.window))
    SetFocus(window->hwnd);
}

void Win32Engine::LoadUrl(BrowserId browser,
                          FrameId frame,
                          const std::string& url) {
  auto it = browsers_.find(browser);
  if (it == browsers_.end() || frame != cef_engine::kMainFrameId)
    return;
  it->second.url = url;
  Repaint(it->second.window);
}

void Win32Engine::RunBeforeUnload(BrowserId browser) {
  // No page, so nothing can ask to stay; the answer comes from a task of
  // its own, as the core expects.
  PostTask([this, browser] {
    if (observer_)
      observer_->OnBeforeUnloadDone(browser, true);
  });
}

void Win32Engine::DestroyBrowser(BrowserId browser) {
  auto it = browsers_.find(browser);
  if (it == browsers_.end())
    return;
  const WindowId id = it->second.window;
  browsers_.erase(it);
  if (Window* window = WindowFor(id)) {
    if (window->browser == browser)
      window->browser = 0;
    Repaint(id);
  }
}

// Without pages nothing is ever downloaded, so no download can be named.
void Win32Engine::ContinueDownload(cef_engine::DownloadId download,
                                   const std::string& path,
                                   bool show_dialog) {}
void Win32Engine::CancelDownload(cef_engine::DownloadId download) {}
void Win32Engine::PauseDownload(cef_engine::DownloadId download) {}
void Win32Engine::ResumeDownload(cef_engine::DownloadId download) {}

// -------------------------------------------------------- Window messages

// static
LRESULT CALLBACK Win32Engine::WindowProc(HWND hwnd,
                                         UINT message,
                                         WPARAM wparam,
                                         LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* window = static_cast<Window*>(create->lpCreateParams);
    window->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window =
      reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window)
    return DefWindowProcW(hwnd, message, wparam, lparam);
  return window->engine->HandleMessage(window, message, wparam, lparam);
}

// static
LRESULT CALLBACK Win32Engine::TaskWindowProc(HWND hwnd,
                                             UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam) {
  if (message == kRunTasksMessage) {
    auto* engine =
        reinterpret_cast<Win32Engine*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (engine)
      engine->RunTasks();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Win32Engine::HandleMessage(Window* window,
                                   UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // The core runs the close sequence and destroys the window when the
      // browser lets it, perhaps right inside this call: |window| may be
      // gone afterwards.
      if (observer_)
        observer_->OnWindowCloseRequested(window->id);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
  }
  return DefWindowProcW(window->hwnd, message, wparam, lparam);
}

void Win32Engine::Paint(Window* window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window->hwnd, &paint);
  RECT area;
  GetClientRect(window->hwnd, &area);
  InflateRect(&area, -kTextMargin, -kTextMargin);

  std::wstring address;
  auto browser = browsers_.find(window->browser);
  if (browser != browsers_.end() && !browser->second.url.empty()) {
    address =
        L"Address: " + platform_base::Utf16ToWide(
                           platform_base::Utf8ToUtf16(browser->second.url));
  }

  HGDIOBJ old_font =
      SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));

  // The sentence wraps; the address, which may be long and has no spaces to
  // break at, keeps to one line and ends in an ellipsis when it must.
  constexpr UINT kSentence = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
  constexpr UINT kAddress =
      DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  RECT sentence = area;
  DrawTextW(dc, kNoEngineText, -1, &sentence, kSentence | DT_CALCRECT);
  const int sentence_height = sentence.bottom - sentence.top;
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  const int line_height = metrics.tmHeight + metrics.tmExternalLeading;
  const int total_height =
      sentence_height + (address.empty() ? 0 : 2 * line_height);
  const int spare = area.bottom - area.top - total_height;
  const int top = area.top + (spare > 0 ? spare / 2 : 0);

  RECT target = area;
  target.top = top;
  DrawTextW(dc, kNoEngineText, -1, &target, kSentence);
  if (!address.empty()) {
    target.top = top + sentence_height + line_height;
    target.bottom = target.top + line_height;
    DrawTextW(dc, address.c_str(), -1, &target, kAddress);
  }

  SelectObject(dc, old_font);
  EndPaint(window->hwnd, &paint);
}

}  // namespace win32_engine

namespace cef_engine {

std::unique_ptr<Engine> CreateEngine() {
  return std::make_unique<win32_engine::Win32Engine>();
}

}  // namespace cef_engine
