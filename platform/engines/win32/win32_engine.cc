#include "platform/engines/win32/win32_engine.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/core/page_texts.h"
#include "platform/engines/win32/app_user_model.h"
#include "platform/engines/win32/dpi.h"
#include "platform/engines/win32/notices.h"
#include "platform/engines/win32/page_dialogs.h"
#include "platform/engines/win32/wide_strings.h"

namespace win32_engine {

namespace {

using cef_engine::BrowserId;
using cef_engine::FrameId;
using cef_engine::WindowId;

// Style of a Views window: a plain resizable top-level window, hidden
// until the program shows it.
constexpr DWORD kViewsWindowStyle =
    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

// The style a window of |params| gets: the program's for a native window.
DWORD StyleOf(const cef_engine::WindowParams& params) {
  return params.kind == cef_engine::WindowKind::kNative ? params.style
                                                        : kViewsWindowStyle;
}

const wchar_t* Wide(const std::u16string& text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Adds the work area of |monitor| to the list at |data|, the primary
// screen's first.
BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info))
    return TRUE;
  auto* areas = reinterpret_cast<std::vector<cef_engine::ScreenRect>*>(data);
  const RECT& work = info.rcWork;
  const cef_engine::ScreenRect area{work.left, work.top, work.right - work.left,
                                    work.bottom - work.top};
  if (info.dwFlags & MONITORINFOF_PRIMARY)
    areas->insert(areas->begin(), area);
  else
    areas->push_back(area);
  return TRUE;
}

// What window.open asked of the new window. The runtime gives position and
// size each as a pair; a position left of or above the primary screen
// comes as a large unsigned number, which is its two's complement.
cef_engine::PopupFeatures FeaturesOf(
    ICoreWebView2NewWindowRequestedEventArgs* args) {
  cef_engine::PopupFeatures features;
  ComPtr<ICoreWebView2WindowFeatures> asked;
  if (FAILED(args->get_WindowFeatures(asked.Receive())) || !asked)
    return features;
  BOOL has_position = FALSE;
  BOOL has_size = FALSE;
  UINT32 left = 0;
  UINT32 top = 0;
  UINT32 width = 0;
  UINT32 height = 0;
  if (SUCCEEDED(asked->get_HasPosition(&has_position)) && has_position &&
      SUCCEEDED(asked->get_Left(&left)) && SUCCEEDED(asked->get_Top(&top))) {
    features.x = static_cast<int32_t>(left);
    features.y = static_cast<int32_t>(top);
  }
  if (SUCCEEDED(asked->get_HasSize(&has_size)) && has_size &&
      SUCCEEDED(asked->get_Width(&width)) &&
      SUCCEEDED(asked->get_Height(&height))) {
    // A size beyond any screen is cut to the screen by the placement; it
    // only has to stay a positive int on the way.
    constexpr UINT32 kLargest = 1 << 20;
    if (width > 0)
      features.width = static_cast<int>(std::min(width, kLargest));
    if (height > 0)
      features.height = static_cast<int>(std::min(height, kLargest));
  }
  return features;
}

}  // namespace

Win32Engine::Win32Engine() = default;

Win32Engine::~Win32Engine() {
  Shutdown();
}

int Win32Engine::RunSubprocess(const std::vector<std::string>& argv,
                               const std::string& role) {
  // Never asked: no process of this image is a helper
  // (StartsHelperProcesses).
  return 0;
}

cef_engine::StartResult Win32Engine::Initialize(
    const cef_engine::InitParams& params,
    cef_engine::EngineObserver* observer) {
  observer_ = observer;
  // The runtime wants a single-threaded apartment on the UI thread; every
  // callback of it then arrives through this thread's message loop.
  com_initialized_ = SUCCEEDED(CoInitializeEx(
      nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  instance_ = GetModuleHandleW(nullptr);
  // Before any window: the taskbar groups the windows under the ID, and
  // the controls take the look they are made with.
  SetProcessAppUserModelId();
  visual_styles_.Activate();
  if (!resources_.Register(instance_, &Win32Engine::WindowProc) ||
      !tasks_.Create(instance_)) {
    Shutdown();
    return cef_engine::StartResult::kUnavailable;
  }

  dialogs_ = std::make_unique<WindowDialogs>(
      [this](BrowserId browser) { return WindowOfBrowser(browser); },
      [this](std::function<void()> task) { PostTask(std::move(task)); });
  downloads_ = std::make_unique<Downloads>(dialogs_.get());
  downloads_->set_observer(observer_);
  runtime_.Start([this] { OnRuntimeSettled(); });
  return cef_engine::StartResult::kStarted;
}

void Win32Engine::RunMessageLoop() {
  // Tasks left from a loop that was told to quit run in this one.
  tasks_.Schedule();
  MSG message;
  // GetMessageW answers -1 only for a bad argument; looping on it would
  // spin, so it ends the loop like WM_QUIT does.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!HandleControlKey(&message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    tasks_.Schedule();
  }
  tasks_.set_held(false);
}

bool Win32Engine::HandleControlKey(MSG* message) {
  if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST)
    return false;
  // Only for our own controls: the page takes its keys as they come.
  for (const auto& [id, window] : windows_) {
    if (message->hwnd &&
        (message->hwnd == window->reload || message->hwnd == window->message)) {
      return IsDialogMessageW(window->hwnd, message) != FALSE;
    }
  }
  return false;
}

void Win32Engine::QuitMessageLoop() {
  tasks_.set_held(true);
  PostQuitMessage(0);
}

void Win32Engine::PostTask(std::function<void()> task) {
  tasks_.Post(std::move(task));
}

void Win32Engine::Shutdown() {
  while (!windows_.empty())
    DestroyWindow(windows_.begin()->first);
  for (auto& [id, browser] : browsers_)
    browser.view->Close();
  browsers_.clear();
  tasks_.Clear();
  if (downloads_)
    downloads_->Clear();
  // What still waits for its turn answers now, while the downloads that
  // may be among it are still there to hear it.
  if (dialogs_)
    dialogs_->Clear();
  downloads_.reset();
  dialogs_.reset();
  // Waits for the runtime to let go; the task window may hear from it
  // meanwhile and must find nothing left to run.
  runtime_.Shutdown();
  tasks_.Destroy();
  resources_.Release();
  observer_ = nullptr;
  visual_styles_.Deactivate();
  if (com_initialized_) {
    CoUninitialize();
    com_initialized_ = false;
  }
}

// ---------------------------------------------------------------- Windows

std::vector<cef_engine::ScreenRect> Win32Engine::WorkAreas() {
  std::vector<cef_engine::ScreenRect> areas;
  EnumDisplayMonitors(nullptr, nullptr, &AddWorkArea,
                      reinterpret_cast<LPARAM>(&areas));
  return areas;
}

double Win32Engine::PixelsPerDip(const cef_engine::ScreenRect& area) {
  const RECT rect{area.x, area.y, area.x + area.width, area.y + area.height};
  return static_cast<double>(DpiOfRect(rect)) / kBaseDpi;
}

cef_engine::ScreenRect Win32Engine::WindowBounds(WindowId id) {
  Window* window = WindowFor(id);
  RECT bounds;
  if (!window || !GetWindowRect(window->hwnd, &bounds))
    return {};
  return cef_engine::ScreenRect{bounds.left, bounds.top,
                                bounds.right - bounds.left,
                                bounds.bottom - bounds.top};
}

cef_engine::FrameInsets Win32Engine::WindowFrameOf(
    const cef_engine::WindowParams& params) {
  // As the primary screen draws it; the window's own screen may draw it a
  // little larger or smaller.
  const RECT frame = AdjustForDpi(RECT{0, 0, 0, 0}, StyleOf(params),
                                  params.ex_style, DpiOfWindow(nullptr));
  return cef_engine::FrameInsets{-frame.left, -frame.top, frame.right,
                                 frame.bottom};
}

void Win32Engine::CreateWindow(WindowId id,
                               const cef_engine::WindowParams& params) {
  auto window = std::make_unique<Window>();
  window->engine = this;
  window->id = id;
  // A description with WS_VISIBLE shows the window as it is created, as
  // Windows does for any program.
  const DWORD style = StyleOf(params);
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  int width = CW_USEDEFAULT;
  int height = CW_USEDEFAULT;
  // The core placed it (the size is the content's, the frame comes on
  // top), or left position and size to the system.
  if (!params.use_default_size) {
    // The frame as the screen the window goes to draws it.
    const UINT dpi =
        params.use_default_position
            ? DpiOfWindow(nullptr)
            : DpiOfRect(RECT{params.x, params.y, params.x + params.width,
                             params.y + params.height});
    const RECT frame = AdjustForDpi(RECT{0, 0, params.width, params.height},
                                    style, params.ex_style, dpi);
    width = frame.right - frame.left;
    height = frame.bottom - frame.top;
  }
  if (!params.use_default_position) {
    x = params.x;
    y = params.y;
  }
  window->caption = Wide(params.title);
  // The window's messages find |window| from its first one on.
  Window* state = window.get();
  windows_[id] = std::move(window);
  HWND hwnd = CreateWindowExW(params.ex_style, WindowResources::kWindowClass,
                              Wide(params.title), style, x, y, width, height,
                              nullptr, nullptr, instance_, state);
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
  if (Window* window = WindowFor(id)) {
    // Hidden as it was before full screen, which a page the user cannot
    // see has no business keeping.
    window->full_screen.Leave(window->hwnd);
    ::ShowWindow(window->hwnd, SW_HIDE);
  }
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
  // Gone for the engine before Windows destroys it: what the runtime does
  // inside DestroyWindow (it ends a web view still on its way there) must
  // find no window to lay out controls in.
  std::unique_ptr<Window> window = std::move(it->second);
  windows_.erase(it);
  for (auto& [browser_id, browser] : browsers_) {
    if (browser.window == id)
      browser.window = 0;
  }
  // The messages of the window's last moments no longer reach the core.
  SetWindowLongPtrW(window->hwnd, GWLP_USERDATA, 0);
  // Closed as it is, full screen or not: nothing to put back.
  window->full_screen.Close();
  ::DestroyWindow(window->hwnd);
}

Win32Engine::Window* Win32Engine::WindowFor(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

HWND Win32Engine::WindowOfBrowser(BrowserId browser) {
  auto it = browsers_.find(browser);
  if (it == browsers_.end())
    return nullptr;
  Window* window = WindowFor(it->second.window);
  return window ? window->hwnd : nullptr;
}

// --------------------------------------------------------------- Browsers

void Win32Engine::CreateBrowser(BrowserId browser,
                                const std::string& url,
                                BrowserId opener) {
  auto view = std::make_shared<WebViewBrowser>(
      browser, url, static_cast<WebViewBrowser::Host*>(this), observer_);
  if (opener != 0 && pending_popup_.args) {
    // Made for the opener's request, which its web view answers.
    view->AdoptNewWindowRequest(std::move(pending_popup_.args),
                                std::move(pending_popup_.deferral));
    pending_popup_ = PendingPopup();
  }
  browsers_[browser] = Browser{std::move(view), 0};
}

void Win32Engine::AttachBrowser(BrowserId browser, WindowId id) {
  auto it = browsers_.find(browser);
  Window* window = WindowFor(id);
  if (it == browsers_.end() || !window)
    return;
  it->second.window = id;
  window->browser = browser;
  StartBrowser(browser);
  Layout(window);
}

void Win32Engine::StartBrowser(BrowserId id) {
  auto it = browsers_.find(id);
  if (it == browsers_.end())
    return;
  Window* window = WindowFor(it->second.window);
  if (!window || runtime_.state() != Runtime::State::kReady)
    return;
  if (runtime_lost_) {
    it->second.view->ShowMessage(kBrowserProcessGoneText);
    return;
  }
  it->second.view->Create(runtime_.environment(), window->hwnd);
}

void Win32Engine::OnRuntimeSettled() {
  for (auto& [id, browser] : browsers_)
    StartBrowser(id);
  for (auto& [id, window] : windows_)
    Layout(window.get());
}

void Win32Engine::FocusBrowser(BrowserId browser) {
  auto it = browsers_.find(browser);
  if (it == browsers_.end())
    return;
  if (Window* window = WindowFor(it->second.window))
    SetFocus(window->hwnd);
  it->second.view->Focus();
}

void Win32Engine::LoadUrl(BrowserId browser,
                          FrameId frame,
                          const std::string& url) {
  auto it = browsers_.find(browser);
  if (it != browsers_.end())
    it->second.view->Load(frame, url);
}

void Win32Engine::RunBeforeUnload(BrowserId browser) {
  // The close wins over the window's dialogs: open ones are dismissed and
  // later ones answered at once, the question whether to leave excepted.
  if (dialogs_)
    dialogs_->SetClosing(browser, true);
  // Its question, if the page asks one, comes over the window as it was.
  LeaveFullScreen(browser);
  auto it = browsers_.find(browser);
  if (it != browsers_.end()) {
    it->second.view->RunBeforeUnload();
    return;
  }
  // Nothing can ask to stay; the answer comes from a task of its own, as
  // the core expects.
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
  LeaveFullScreen(browser);
  std::shared_ptr<WebViewBrowser> view = std::move(it->second.view);
  browsers_.erase(it);
  if (dialogs_)
    dialogs_->OnBrowserGone(browser);
  view->Close();
  if (Window* window = WindowFor(id)) {
    if (window->browser == browser)
      window->browser = 0;
    Layout(window);
  }
}

void Win32Engine::ContinueDownload(cef_engine::DownloadId download,
                                   const std::string& path,
                                   bool show_dialog) {
  if (downloads_)
    downloads_->Continue(download, path, show_dialog);
}

void Win32Engine::CancelDownload(cef_engine::DownloadId download) {
  if (downloads_)
    downloads_->Cancel(download);
}

void Win32Engine::PauseDownload(cef_engine::DownloadId download) {
  if (downloads_)
    downloads_->Pause(download);
}

void Win32Engine::ResumeDownload(cef_engine::DownloadId download) {
  if (downloads_)
    downloads_->Resume(download);
}

// ------------------------------------------------------ Web view reports

void Win32Engine::OnNewWindowRequested(
    BrowserId opener,
    ICoreWebView2NewWindowRequestedEventArgs* args) {
  ComPtr<ICoreWebView2Deferral> deferral;
  args->GetDeferral(deferral.Receive());
  const std::wstring uri =
      TakeString([&](LPWSTR* value) { return args->get_Uri(value); });
  BOOL user_gesture = FALSE;
  args->get_IsUserInitiated(&user_gesture);
  std::wstring name;
  if (auto args2 = ComPtr<ICoreWebView2NewWindowRequestedEventArgs>(args)
                       .As<ICoreWebView2NewWindowRequestedEventArgs2>()) {
    name = TakeString([&](LPWSTR* value) { return args2->get_Name(value); });
  }
  pending_popup_ = PendingPopup{args, deferral};
  if (observer_) {
    observer_->OnPopupRequested(opener, Utf8FromWide(uri), Utf16FromWide(name),
                                user_gesture != FALSE, FeaturesOf(args));
  }
  // Still here: no browser took the request (the program refused the
  // popup), so the page's window.open answers null.
  PendingPopup refused = std::exchange(pending_popup_, PendingPopup());
  if (refused.args) {
    refused.args->put_Handled(TRUE);
    if (refused.deferral)
      refused.deferral->Complete();
  }
}

void Win32Engine::OnDownloadStarting(
    BrowserId browser,
    ICoreWebView2DownloadStartingEventArgs* args) {
  // A download that a link opened in a new window (target=_blank) is that
  // of the window with the link: its save dialog opens there, and it does
  // not go with the new window.
  if (downloads_)
    downloads_->OnDownloadStarting(
        observer_ ? observer_->OnLoadHandedOff(browser) : browser, args);
}

void Win32Engine::OnContentChanged(BrowserId browser) {
  auto it = browsers_.find(browser);
  if (it == browsers_.end())
    return;
  if (Window* window = WindowFor(it->second.window)) {
    // A stopped page (or no runtime any more) holds nothing full screen,
    // whatever the runtime says of it.
    if (!MessageFor(window).empty())
      window->full_screen.Leave(window->hwnd);
    Layout(window);
    ShowCaption(window);
  }
}

void Win32Engine::OnFullScreenChanged(BrowserId browser, bool full_screen) {
  auto it = browsers_.find(browser);
  Window* window =
      it == browsers_.end() ? nullptr : WindowFor(it->second.window);
  if (!window || window->browser != browser)
    return;
  if (!full_screen) {
    window->full_screen.Leave(window->hwnd);
    return;
  }
  // The core decides; a minimized window or a stopped page holds nothing
  // full screen either. Refused, the element fills the page's area alone.
  if (IsIconic(window->hwnd) || !MessageFor(window).empty() || !observer_ ||
      !observer_->OnFullScreenRequested(browser)) {
    return;
  }
  window->full_screen.Enter(window->hwnd, resources_.FontFor(window->dpi),
                            window->dpi);
}

void Win32Engine::LeaveFullScreen(BrowserId browser) {
  auto it = browsers_.find(browser);
  if (it == browsers_.end())
    return;
  if (Window* window = WindowFor(it->second.window))
    window->full_screen.Leave(window->hwnd);
}

void Win32Engine::OnBrowserProcessStarted(UINT32 process_id) {
  runtime_.WatchBrowserProcess(process_id);
}

void Win32Engine::OnBrowserProcessExited() {
  runtime_lost_ = true;
}

// -------------------------------------------------------- Window messages

void Win32Engine::OnWindowCloseRequested(WindowId id) {
  Window* window = WindowFor(id);
  if (!window)
    return;
  // Whatever the page does meanwhile, the user's close request ends the
  // window's dialogs (the core's question too). Then the core decides, and
  // destroys the window when the browser lets it, perhaps right inside
  // this call.
  if (dialogs_)
    dialogs_->OnCloseRequested(window->browser);
  if (observer_)
    observer_->OnWindowCloseRequested(id);
}

bool Win32Engine::IsWindowShown(WindowId id) {
  Window* window = WindowFor(id);
  return window && IsWindowVisible(window->hwnd);
}

void Win32Engine::AskQuestion(WindowId id,
                              cef_engine::QuestionId question,
                              const cef_engine::Question& asked) {
  auto answer = [this, question](bool accepted) {
    if (observer_)
      observer_->OnQuestionAnswered(question, accepted);
  };
  Window* window = WindowFor(id);
  if (!window || !dialogs_ || !browsers_.count(window->browser)) {
    PostTask([answer] { answer(false); });
    return;
  }
  // One of the window's dialogs: it waits its turn (its answer comes from
  // that turn's task), and a close request dismisses it.
  dialogs_->Add(
      window->browser,
      [answer, asked](HWND owner) {
        const std::wstring accept = WideFromUtf16(asked.accept);
        const std::wstring reject = WideFromUtf16(asked.reject);
        answer(AskYesNo(owner, WideFromUtf16(asked.title),
                        WideFromUtf16(asked.text), accept.c_str(),
                        reject.c_str()));
      },
      [this, answer] { PostTask([answer] { answer(false); }); });
}

void Win32Engine::OnDpiChanged(Window* window,
                               UINT dpi,
                               const RECT& suggested) {
  if (dpi == 0)
    return;
  window->dpi = dpi;
  for (HWND control : {window->message, window->reload}) {
    if (control)
      UseWindowFont(window, control);
  }
  if (window->full_screen.active()) {
    // Still the whole monitor; only the notice is drawn anew.
    window->full_screen.Enter(window->hwnd, resources_.FontFor(dpi), dpi);
  } else {
    // Where Windows suggests: the same place on the screen, the content as
    // large as before to the eye.
    SetWindowPos(window->hwnd, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left,
                 suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  // The size may be the same, the controls' are not.
  Layout(window);
}

// static
LRESULT CALLBACK Win32Engine::WindowProc(HWND hwnd,
                                         UINT message,
                                         WPARAM wparam,
                                         LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* window = static_cast<Window*>(create->lpCreateParams);
    window->hwnd = hwnd;
    window->dpi = DpiOfWindow(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window =
      reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window)
    return DefWindowProcW(hwnd, message, wparam, lparam);
  return window->engine->HandleMessage(window, message, wparam, lparam);
}

LRESULT Win32Engine::HandleMessage(Window* window,
                                   UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // |window| may be gone afterwards.
      OnWindowCloseRequested(window->id);
      return 0;
    case WM_SIZE:
      Layout(window);
      if (auto it = browsers_.find(window->browser); it != browsers_.end())
        it->second.view->SetVisible(wparam != SIZE_MINIMIZED);
      break;
    case WM_MOVE:
      if (auto it = browsers_.find(window->browser); it != browsers_.end())
        it->second.view->NotifyParentMoved();
      break;
    case WM_DISPLAYCHANGE:
      // The screen's size changed under a full screen window: it covers
      // the screen as it is now.
      if (window->full_screen.active()) {
        window->full_screen.Enter(window->hwnd, resources_.FontFor(window->dpi),
                                  window->dpi);
      }
      break;
    case kDpiChangedMessage:
      OnDpiChanged(window, HIWORD(wparam),
                   *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_SETFOCUS:
      if (window->reload && IsWindowVisible(window->reload)) {
        SetFocus(window->reload);
        return 0;
      }
      // The page takes the keyboard whenever its window does.
      if (auto it = browsers_.find(window->browser); it != browsers_.end())
        it->second.view->Focus();
      return 0;
    case WM_SETTEXT:
      // The program's caption (SetWindowText reaches here); shown with the
      // note of a stopped page while there is one.
      window->caption = lparam ? reinterpret_cast<const wchar_t*>(lparam) : L"";
      ShowCaption(window);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == kReloadId && HIWORD(wparam) == BN_CLICKED) {
        if (auto it = browsers_.find(window->browser); it != browsers_.end())
          it->second.view->Reload();
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      // The message (a read-only edit) on the window's own background.
      SetTextColor(reinterpret_cast<HDC>(wparam),
                   GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  return DefWindowProcW(window->hwnd, message, wparam, lparam);
}

}  // namespace win32_engine

namespace cef_engine {

std::unique_ptr<Engine> CreateEngine() {
  return std::make_unique<win32_engine::Win32Engine>();
}

// WebView2 starts processes of its own, never this executable.
bool StartsHelperProcesses() {
  return false;
}

void EnableHighDpiSupport() {
  win32_engine::EnableDpiAwareness();
}

}  // namespace cef_engine
