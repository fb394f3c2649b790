#include "platform/core/core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "platform/base/call_record.h"
#include "platform/base/utf.h"
#include "platform/cef/cef_command_line.h"
#include "platform/core/captions.h"
#include "platform/core/download_paths.h"
#include "platform/core/load_errors.h"
#include "platform/core/objects.h"
#include "platform/core/preferred_stack.h"
#include "platform/core/window_placement.h"
#if !defined(_WIN32)
#include "platform/win32_shim/process.h"
#endif

namespace cef_internal {

namespace {

using cef_engine::BrowserId;
using cef_engine::DownloadId;
using cef_engine::FrameId;
using cef_engine::WindowId;

// The framework's preferred stack for the browser process's main thread:
// room for the engine's deep call chains, whatever the executable reserved.
constexpr size_t kPreferredStackSize = 8 * 1024 * 1024;

struct NestedRun {
  wWinMainPtr entry = nullptr;
  HINSTANCE instance = nullptr;
  LPWSTR command_line = nullptr;
  int show_command = 0;
  int result = 0;
};

void RunNested(void* data) {
  NestedRun* run = static_cast<NestedRun*>(data);
  run->result =
      run->entry(run->instance, nullptr, run->command_line, run->show_command);
}

// The process's own command line, as the framework reads it.
CefRefPtr<CefCommandLine> ProcessCommandLine() {
  platform_base::ScopedFrameworkCalls framework_calls;
  auto command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(GetCommandLineW());
  return command_line;
}

// The helper role the command line names, empty for the browser process.
// Only the process type tells a helper from the browser process; the
// engine starts its helpers with --type=<role>. A switch without a role
// names none: the browser process. Nor is any process a helper where the
// engine starts none from this executable. Every decision about the
// process's role is made here, by the framework's command-line rules.
std::string HelperRole(const CefRefPtr<CefCommandLine>& command_line) {
  platform_base::ScopedFrameworkCalls framework_calls;
  if (!cef_engine::StartsHelperProcesses())
    return std::string();
  return command_line->GetSwitchValue("type").ToString();
}

// The download as the program sees it: a page's suggested name is offered
// only as a plain file name, so that a program that continues with it (or
// a dialog that starts from it) cannot be steered to another folder.
cef_engine::DownloadInfo Offered(const cef_engine::DownloadInfo& info) {
  cef_engine::DownloadInfo offered = info;
  offered.suggested_name = platform_base::Utf8ToUtf16(SafeDownloadFileName(
      platform_base::Utf16ToUtf8(info.suggested_name), info.url));
  return offered;
}

}  // namespace

// static
CefRefPtr<CefLifeSpanHandler> Core::LifeSpanHandlerOf(BrowserImpl* browser) {
  auto client = browser->client();
  return client ? client->GetLifeSpanHandler() : nullptr;
}

// static
Core& Core::Get() {
  // Never destroyed: objects released at process exit may still reach it.
  static Core* core = new Core();
  return *core;
}

Core::Core() {
#if !defined(_WIN32)
  // Elsewhere the program's SetWindowTextW is ours and reaches the engine
  // through the core; on Windows it is the system's and acts on the real
  // window that the engine names by NativeWindowHandle.
  win32_shim::SetWindowTextSink([](HWND hwnd, const std::u16string& text) {
    return Core::Get().SetNativeWindowText(hwnd, text);
  });
#endif
}

Core::~Core() = default;

cef_engine::Engine& Core::engine() {
  if (!engine_)
    engine_ = cef_engine::CreateEngine();
  return *engine_;
}

// ------------------------------------------------------------ Process model

int Core::RunOnPreferredStack(wWinMainPtr entry,
                              HINSTANCE instance,
                              LPWSTR command_line,
                              int show_command) {
  if (in_nested_run_ || !entry)
    return -1;
  // Helper processes keep the stack the system gave them: the engine's
  // renderers scan their own thread's stack and must find it where the
  // system says it is.
  if (!HelperRole(ProcessCommandLine()).empty())
    return -1;

  NestedRun run;
  run.entry = entry;
  run.instance = instance;
  run.command_line = command_line;
  run.show_command = show_command;
  in_nested_run_ = true;
  start_failure_code_ = 0;
  engine_lost_ = false;
  const bool ran = RunOnOwnStack(kPreferredStackSize, &RunNested, &run);
  in_nested_run_ = false;
  // No bigger stack to be had: the caller goes on on its own stack.
  if (!ran)
    return -1;
  // A program that ends as usual after a start that failed (it runs the
  // loop, which returns at once, and shuts down) would exit with 0, and
  // whoever started it would take the failure for success. A code of its
  // own choosing stands.
  if (run.result == 0 && start_failure_code_ != 0)
    return start_failure_code_;
  if (run.result == 0 && engine_lost_)
    return kStartFailedExitCode;
  return ExitCodeOfRun(run.result);
}

int Core::ExecuteProcess() {
  platform_base::ScopedFrameworkCalls framework_calls;
  auto command_line = ProcessCommandLine();
  const std::vector<std::string> argv = command_line->argv();
  SetGlobalCommandLine(argv);
  const std::string role = HelperRole(command_line);
  if (role.empty())
    return -1;
  // A negative code would read as "this is the browser process", and the
  // entry would start a whole browser inside the helper.
  return ExitCodeOfRun(engine().RunSubprocess(argv, role));
}

bool Core::Initialize(const CefSettings& settings, CefRefPtr<CefApp> app) {
  if (initialized_)
    return false;
  platform_base::ScopedFrameworkCalls framework_calls;
  if (!CefCommandLine::GetGlobalCommandLine())
    SetGlobalCommandLine(ProcessCommandLine()->argv());
  const CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  cef_engine::InitParams params;
  params.argv = command_line->argv();
  params.no_sandbox = settings.no_sandbox != 0;
  params.no_sandbox_switch = command_line->HasSwitch("no-sandbox");
  params.chrome_runtime = settings.chrome_runtime != 0;
  params.cache_path = settings.cache_path.ToString();
  params.root_cache_path = settings.root_cache_path.ToString();
  params.remote_debugging_port = settings.remote_debugging_port;
  switch (engine().Initialize(params, this)) {
    case cef_engine::StartResult::kStarted:
      break;
    case cef_engine::StartResult::kUnavailable:
      std::fprintf(stderr, "varnholt: the browser engine could not start.\n");
      start_failure_code_ = kStartFailedExitCode;
      return false;
    case cef_engine::StartResult::kRefused:
      start_failure_code_ = kRefusedToRunExitCode;
      return false;
  }
  initialized_ = true;
  app_ = app;
  chrome_runtime_ = params.chrome_runtime;
  // The program hears that the context is ready from inside the message
  // loop, as it would once the engine's own start-up tasks have run.
  engine().PostTask([this] {
    if (!app_)
      return;
    if (auto handler = app_->GetBrowserProcessHandler())
      handler->OnContextInitialized();
  });
  return true;
}

void Core::RunMessageLoop() {
  // Without a running engine nothing could ever quit the loop: return at
  // once rather than hang.
  if (!initialized_)
    return;
  engine().RunMessageLoop();
}

void Core::QuitMessageLoop() {
  if (initialized_)
    engine().QuitMessageLoop();
}

void Core::Shutdown() {
  if (!initialized_)
    return;
  // A careful program closes every browser first; whatever is left is
  // closed now so that its client hears OnBeforeClose and nothing leaks.
  while (!windows_.empty())
    DestroyWindow(windows_.begin()->first);
  while (!browsers_.empty())
    DestroyBrowser(browsers_.begin()->second.get());
  engine().Shutdown();
  initialized_ = false;
  app_ = nullptr;
  // Nothing of this run is left, so a later run in the same process (tests
  // run many) numbers its browsers and windows from the start again.
  next_browser_id_ = 1;
  next_window_id_ = 1;
  pages_.clear();
  close_questions_.clear();
  downloads_ = DownloadLedger();
  chrome_runtime_ = false;
  ClearGlobalCommandLine();
}

// --------------------------------------------------------- Browser creation

BrowserImpl* Core::FindBrowser(BrowserId id) {
  auto it = browsers_.find(id);
  if (it == browsers_.end() ||
      it->second->close_state() == BrowserImpl::CloseState::kClosed) {
    return nullptr;
  }
  return it->second.get();
}

CefRefPtr<BrowserImpl> Core::ServedBrowser(BrowserId id) {
  BrowserImpl* browser = FindBrowser(id);
  if (!browser || !browser->client())
    return nullptr;
  return browser;
}

CefRefPtr<BrowserImpl> Core::NewBrowser(CefRefPtr<CefClient> client,
                                        const std::string& url,
                                        BrowserId opener) {
  const BrowserId id = next_browser_id_++;
  CefRefPtr<BrowserImpl> browser = new BrowserImpl(id, client, opener != 0);
  browsers_[id] = browser;
  pages_[id].opener = opener;
  engine().CreateBrowser(id, url, opener);
  return browser;
}

WindowId Core::NewNativeWindow(const CefWindowInfo& info,
                               WindowId opener,
                               bool content_size) {
  const WindowId id = next_window_id_++;
  cef_engine::WindowParams params;
  params.kind = cef_engine::WindowKind::kNative;
  params.title = info.window_name.ToString16();
  params.style = info.style;
  params.ex_style = info.ex_style;
  params.has_parent = info.parent_window != nullptr;
  // Each bound that is not CW_USEDEFAULT was asked for.
  PlacementRequest request;
  auto asked = [](int value) {
    return value == CW_USEDEFAULT ? std::nullopt : std::optional<int>(value);
  };
  request.x = asked(info.bounds.x);
  request.y = asked(info.bounds.y);
  request.width = asked(info.bounds.width);
  request.height = asked(info.bounds.height);
  request.outer_size = !content_size;
  PlaceNewWindow(engine(), request, opener, &params);
  windows_[id].kind = cef_engine::WindowKind::kNative;
  engine().CreateWindow(id, params);
  return id;
}

void Core::DispatchAfterCreated(CefRefPtr<BrowserImpl> browser) {
  if (auto handler = LifeSpanHandlerOf(browser.get()))
    handler->OnAfterCreated(browser.get());
}

bool Core::CreateNativeBrowser(const CefWindowInfo& window_info,
                               CefRefPtr<CefClient> client,
                               const std::string& url) {
  if (!initialized_)
    return false;
  // The window and the browser come into being from the message loop, as
  // the program expects: it hears of the browser in OnAfterCreated.
  engine().PostTask([this, window_info, client, url] {
    if (initialized_)
      OpenInNativeWindow(window_info, client, url, 0, false);
  });
  return true;
}

BrowserId Core::OpenInNativeWindow(const CefWindowInfo& window_info,
                                   CefRefPtr<CefClient> client,
                                   const std::string& url,
                                   BrowserId opener,
                                   bool content_size) {
  BrowserImpl* opener_browser = opener ? FindBrowser(opener) : nullptr;
  const WindowId window = NewNativeWindow(
      window_info, opener_browser ? opener_browser->window() : 0, content_size);
  CefRefPtr<BrowserImpl> browser = NewBrowser(client, url, opener);
  browser->set_window(window);
  windows_[window].browser = browser->id();
  engine().AttachBrowser(browser->id(), window);
  // A popup's page may have its title before it has a window.
  FollowTitle(browser.get());
  if (window_info.style & WS_VISIBLE) {
    engine().ShowWindow(window);
    engine().FocusBrowser(browser->id());
  }
  DispatchAfterCreated(browser);
  return browser->id();
}

CefRefPtr<CefBrowserView> Core::CreateBrowserView(
    CefRefPtr<CefClient> client,
    const std::string& url,
    CefRefPtr<CefBrowserViewDelegate> delegate) {
  if (!initialized_)
    return nullptr;
  // The browser itself is made when the view lands in a window.
  return new BrowserViewImpl(client, url, delegate);
}

CefRefPtr<CefWindow> Core::CreateTopLevelWindow(
    CefRefPtr<CefWindowDelegate> delegate) {
  if (!initialized_)
    return nullptr;
  return NewViewsWindow(delegate).get();
}

CefRefPtr<WindowImpl> Core::NewViewsWindow(
    CefRefPtr<CefWindowDelegate> delegate) {
  const WindowId id = next_window_id_++;
  CefRefPtr<WindowImpl> window = new WindowImpl(id, delegate, CefSize());
  cef_engine::WindowParams params;
  params.kind = cef_engine::WindowKind::kViews;
  CefSize size;
  CefRect bounds;
  if (delegate) {
    bounds = delegate->GetInitialBounds(window.get());
    size = delegate->GetPreferredSize(window.get());
  }
  PlacementRequest request;
  if (bounds.width > 0 && bounds.height > 0) {
    request.x = bounds.x;
    request.y = bounds.y;
    size = CefSize(bounds.width, bounds.height);
  } else {
    request.centred = true;
  }
  if (size.width <= 0 || size.height <= 0) {
    // The delegate leaves the size to us: a common default.
    size = CefSize(800, 600);
  }
  request.width = size.width;
  request.height = size.height;
  // Views sizes are device-independent, as the framework's are.
  request.device_independent = true;
  // A popup's window opens on its opener's screen.
  const double factor =
      PlaceNewWindow(engine(), request, placing_popup_of_, &params);
  size = CefSize(static_cast<int>(std::lround(params.width / factor)),
                 static_cast<int>(std::lround(params.height / factor)));
  window->set_size(size);
  windows_[id] = WindowEntry{cef_engine::WindowKind::kViews, window, 0};
  engine().CreateWindow(id, params);
  if (delegate)
    delegate->OnWindowCreated(window.get());
  return window;
}

void Core::AddViewToWindow(WindowImpl* window, CefRefPtr<CefView> view) {
  window->AppendChild(view);
  CefRefPtr<CefBrowserView> browser_view = view->AsBrowserView();
  if (!browser_view)
    return;
  auto* impl = static_cast<BrowserViewImpl*>(browser_view.get());
  impl->set_window(window);
  CefRefPtr<BrowserImpl> browser = impl->browser();
  if (browser) {
    // A popup's view: its browser exists since the page asked for it.
    browser->set_window(window->id());
    engine().AttachBrowser(browser->id(), window->id());
    return;
  }
  browser = NewBrowser(impl->client(), impl->url(), 0);
  browser->set_window(window->id());
  browser->set_view(impl);
  impl->set_browser(browser);
  engine().AttachBrowser(browser->id(), window->id());
  if (auto delegate = impl->delegate())
    delegate->OnBrowserCreated(impl, browser.get());
  DispatchAfterCreated(browser);
}

void Core::ShowWindow(WindowImpl* window) {
  window->set_visible(true);
  engine().ShowWindow(window->id());
}

void Core::HideWindow(WindowImpl* window) {
  window->set_visible(false);
  engine().HideWindow(window->id());
}

void Core::SetWindowTitle(WindowImpl* window, const CefString& title) {
  window->set_title(title);
  engine().SetWindowTitle(window->id(), title.ToString16());
}

void Core::FocusBrowser(BrowserImpl* browser) {
  if (browser->close_state() != BrowserImpl::CloseState::kClosed)
    engine().FocusBrowser(browser->id());
}

void Core::LoadUrl(BrowserImpl* browser,
                   FrameId frame,
                   const std::string& url) {
  if (browser->close_state() != BrowserImpl::CloseState::kClosed)
    engine().LoadUrl(browser->id(), frame, url);
}

// static
HWND Core::HandleForWindow(WindowId window) {
  if (void* native = Get().engine().NativeWindowHandle(window))
    return static_cast<HWND>(native);
  return reinterpret_cast<HWND>(static_cast<intptr_t>(window));
}

// static
WindowId Core::WindowForHandle(HWND hwnd) {
  return static_cast<WindowId>(reinterpret_cast<intptr_t>(hwnd));
}

bool Core::SetNativeWindowText(HWND hwnd, const std::u16string& text) {
  const WindowId window = WindowForHandle(hwnd);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  if (it->second.views_window)
    it->second.views_window->set_title(CefString(text));
  engine().SetWindowTitle(window, text);
  return true;
}

// ------------------------------------------------------------ Engine reports

bool Core::OnFullScreenRequested(BrowserId id) {
  // Not while its window closes: the page would take the screen from the
  // user who is closing it.
  BrowserImpl* browser = FindBrowser(id);
  if (!browser || browser->close_state() != BrowserImpl::CloseState::kOpen)
    return false;
  const WindowId window = browser->window();
  return windows_.count(window) && engine().IsWindowShown(window);
}

// ------------------------------------------------------------- Empty popups

void Core::OnDocumentShown(BrowserId id) {
  if (FindBrowser(id))
    pages_[id].shown_document = true;
}

BrowserId Core::OnLoadHandedOff(BrowserId id) {
  auto page = pages_.find(id);
  if (!FindBrowser(id) || page == pages_.end() || page->second.shown_document ||
      !FindBrowser(page->second.opener)) {
    return id;
  }
  // A window opened for the download or the link alone (a link with
  // target=_blank, window.open of a mailto: link) has nothing to show: it
  // goes as if its page had closed itself, not from inside the engine's
  // report, and the window that opened it stands in.
  engine().PostTask([this, id] { OnBrowserCloseRequested(id); });
  return page->second.opener;
}

void Core::OnTitleChanged(BrowserId id, const std::u16string& title) {
  CefRefPtr<BrowserImpl> browser = ServedBrowser(id);
  if (!browser)
    return;
  PageState& page = pages_[id];
  page.engine_title = title;
  ReportTitle(browser.get(), page);
}

void Core::ReportTitle(BrowserImpl* browser, PageState& page) {
  page.title = ReportedTitle(
      page.engine_title,
      browser->FrameFor(cef_engine::kMainFrameId)->GetURL().ToString(),
      page.stands_for);
  FollowTitle(browser);
  if (auto handler = browser->client()->GetDisplayHandler())
    handler->OnTitleChange(browser, CefString(page.title));
}

void Core::FollowTitle(BrowserImpl* browser) {
  // Without the Chrome runtime the client decides what native windows say;
  // Views windows are always captioned by the client.
  if (!chrome_runtime_)
    return;
  auto window = windows_.find(browser->window());
  auto page = pages_.find(browser->id());
  if (window == windows_.end() ||
      window->second.kind != cef_engine::WindowKind::kNative ||
      page == pages_.end() || page->second.title.empty()) {
    return;
  }
  // Before the first load there is no title, and the window keeps the
  // caption it was made with.
  engine().SetWindowTitle(window->first, page->second.title);
}

void Core::OnAddressChanged(BrowserId id, const std::string& url) {
  CefRefPtr<BrowserImpl> browser = ServedBrowser(id);
  if (!browser)
    return;
  CefRefPtr<FrameImpl> frame = browser->FrameFor(cef_engine::kMainFrameId);
  frame->set_url(url);
  PageState& page = pages_[id];
  if (!IsDataUrl(url))
    page.stands_for = url;
  if (auto handler = browser->client()->GetDisplayHandler())
    handler->OnAddressChange(browser, frame.get(), CefString(url));
  // An engine may name a data: document by its address before it reports
  // that address: the name is reported again once it is known to be the
  // document's own.
  if (IsDataUrl(url) &&
      ReportedTitle(page.engine_title, url, page.stands_for) != page.title) {
    ReportTitle(browser.get(), page);
  }
}

void Core::OnLoadingStateChanged(BrowserId id, bool loading) {
  CefRefPtr<BrowserImpl> browser = ServedBrowser(id);
  if (!browser)
    return;
  browser->set_loading(loading);
  if (auto handler = browser->client()->GetLoadHandler())
    handler->OnLoadingStateChange(browser, loading, false, false);
}

void Core::OnLoadStarted(BrowserId id, FrameId frame_id) {
  CefRefPtr<BrowserImpl> browser = ServedBrowser(id);
  if (!browser)
    return;
  CefRefPtr<FrameImpl> frame = browser->FrameFor(frame_id);
  if (auto handler = browser->client()->GetLoadHandler())
    handler->OnLoadStart(browser, frame.get(), TT_EXPLICIT);
}

void Core::OnLoadFinished(BrowserId id, FrameId frame_id, int http_status) {
  CefRefPtr<BrowserImpl> browser = ServedBrowser(id);
  if (!browser)
    return;
  CefRefPtr<FrameImpl> frame = browser->FrameFor(frame_id);
  if (auto handler = browser->client()->GetLoadHandler())
    handler->OnLoadEnd(browser, frame.get(), http_status);
}

void Core::OnLoadFailed(BrowserId id,
                        FrameId frame_id,
                        int error_code,
                        const std::u16string& error_text,
                        const std::string& failed_url) {
  CefRefPtr<BrowserImpl> browser = ServedBrowser(id);
  if (!browser)
    return;
  CefRefPtr<FrameImpl> frame = browser->FrameFor(frame_id);
  // The page that replaces a failed one stands for the address that failed.
  if (frame_id == cef_engine::kMainFrameId && !IsDataUrl(failed_url))
    pages_[id].stands_for = failed_url;
  if (auto handler = browser->client()->GetLoadHandler()) {
    handler->OnLoadError(browser, frame.get(),
                         static_cast<cef_errorcode_t>(error_code),
                         CefString(error_text), CefString(failed_url));
  }
}

void Core::OnAddressRefused(BrowserId id,
                            FrameId frame,
                            const std::string& url) {
  // A data: address is the program's own page (an error page, say):
  // reporting it would only make a larger one, and so on.
  if (IsDataUrl(url))
    return;
  // After the report of the browser's creation, as a failed load would
  // come.
  engine().PostTask([this, id, frame, url] {
    const bool main_frame = frame == cef_engine::kMainFrameId;
    if (main_frame && FindBrowser(id))
      OnLoadingStateChanged(id, true);
    if (FindBrowser(id)) {
      OnLoadFailed(id, frame, kNetErrorInvalidUrl.code,
                   kNetErrorInvalidUrl.name, url);
    }
    if (main_frame && FindBrowser(id))
      OnLoadingStateChanged(id, false);
  });
}

BrowserId Core::OnPopupRequested(BrowserId opener_id,
                                 const std::string& url,
                                 const std::u16string& frame_name,
                                 bool user_gesture,
                                 const cef_engine::PopupFeatures& features) {
  BrowserImpl* opener = FindBrowser(opener_id);
  if (!opener)
    return 0;
  CefRefPtr<BrowserImpl> keep(opener);
  CefRefPtr<CefClient> client = opener->client();
  CefWindowInfo window_info;
  window_info.SetAsPopup(nullptr, CefString());
  // By default a native popup's window is where and as big as the page
  // asked; the program may change that in OnBeforePopup. The page asks in
  // device-independent pixels, a native window's bounds are the engine's
  // pixels on the opener's screen.
  const double factor = PixelsPerDipOfWindow(engine(), opener->window());
  auto pixels = [factor](int value) {
    return static_cast<int>(std::clamp<double>(
        std::round(value * factor), std::numeric_limits<int>::min(),
        std::numeric_limits<int>::max()));
  };
  CefPopupFeatures popup_features;
  if (features.x) {
    popup_features.x = *features.x;
    window_info.bounds.x = pixels(*features.x);
    popup_features.xSet = 1;
  }
  if (features.y) {
    popup_features.y = *features.y;
    window_info.bounds.y = pixels(*features.y);
    popup_features.ySet = 1;
  }
  if (features.width) {
    popup_features.width = *features.width;
    window_info.bounds.width = pixels(*features.width);
    popup_features.widthSet = 1;
  }
  if (features.height) {
    popup_features.height = *features.height;
    window_info.bounds.height = pixels(*features.height);
    popup_features.heightSet = 1;
  }
  const CefRect asked = window_info.bounds;
  CefBrowserSettings settings;
  CefRefPtr<CefDictionaryValue> extra_info;
  bool no_javascript_access = false;
  if (client) {
    if (auto handler = client->GetLifeSpanHandler()) {
      if (handler->OnBeforePopup(
              opener, opener->FrameFor(cef_engine::kMainFrameId).get(),
              CefString(url), CefString(frame_name), WOD_NEW_POPUP,
              user_gesture, popup_features, window_info, client, settings,
              extra_info, &no_javascript_access)) {
        return 0;
      }
    }
  }
  if (!client && app_) {
    if (auto handler = app_->GetBrowserProcessHandler())
      client = handler->GetDefaultClient();
  }
  if (!client)
    return 0;

  CefRefPtr<BrowserViewImpl> opener_view = opener->view();
  if (!opener_view) {
    // A native opener: the popup gets a native window of its own at once.
    // The page's size is its content's (as its innerWidth and innerHeight
    // say), bounds the program set itself the whole window's.
    return OpenInNativeWindow(window_info, client, url, opener_id,
                              window_info.bounds == asked);
  }

  // A Views opener: the popup's view goes to the delegate, which places it.
  CefRefPtr<CefBrowserViewDelegate> delegate;
  if (auto opener_delegate = opener_view->delegate()) {
    delegate = opener_delegate->GetDelegateForPopupBrowserView(
        opener_view.get(), settings, client, false);
  }
  CefRefPtr<BrowserViewImpl> view = new BrowserViewImpl(client, url, delegate);
  CefRefPtr<BrowserImpl> browser = NewBrowser(client, url, opener_id);
  browser->set_view(view);
  view->set_browser(browser);
  if (delegate)
    delegate->OnBrowserCreated(view.get(), browser.get());
  bool placed = false;
  // The windows made meanwhile are the popup's.
  const WindowId outer_popup_of =
      std::exchange(placing_popup_of_, opener->window());
  if (auto opener_delegate = opener_view->delegate()) {
    placed = opener_delegate->OnPopupBrowserViewCreated(opener_view.get(),
                                                        view.get(), false);
  }
  if (!placed) {
    // A window of the framework's own, filled, shown and focused by the
    // core itself: none of it is the program's call.
    CefRefPtr<WindowImpl> window = NewViewsWindow(nullptr);
    AddViewToWindow(window.get(), view.get());
    ShowWindow(window.get());
    FocusBrowser(browser.get());
  }
  placing_popup_of_ = outer_popup_of;
  if (browser->close_state() == BrowserImpl::CloseState::kClosed)
    return 0;
  DispatchAfterCreated(browser);
  return browser->id();
}

void Core::OnDownloadRequested(BrowserId id,
                               DownloadId download,
                               const cef_engine::DownloadInfo& info) {
  BrowserImpl* browser = FindBrowser(id);
  CefRefPtr<CefDownloadHandler> handler;
  if (browser && browser->client())
    handler = browser->client()->GetDownloadHandler();
  // Without a handler that lets it go on, a download is refused.
  if (!handler || !handler->CanDownload(browser, CefString(info.url),
                                        CefString(info.method))) {
    engine().CancelDownload(download);
    return;
  }
  CefRefPtr<BrowserImpl> keep(browser);
  downloads_.OnRequested(id, download);
  const cef_engine::DownloadInfo offered = Offered(info);
  handler->OnBeforeDownload(browser, new DownloadItemImpl(download, offered),
                            CefString(offered.suggested_name),
                            new BeforeDownloadCallbackImpl(download));
}

void Core::OnDownloadUpdated(BrowserId id,
                             DownloadId download,
                             const cef_engine::DownloadInfo& info) {
  // Kept whether or not its browser is still there: a download the user
  // placed goes on after its window has closed.
  downloads_.OnUpdated(id, download, info);
  CefRefPtr<BrowserImpl> browser = ServedBrowser(id);
  if (!browser)
    return;
  if (auto handler = browser->client()->GetDownloadHandler()) {
    handler->OnDownloadUpdated(browser,
                               new DownloadItemImpl(download, Offered(info)),
                               new DownloadItemCallbackImpl(download));
  }
}

void Core::OnEngineLost(const std::string& why) {
  std::fprintf(stderr, "varnholt: %s\n", why.c_str());
  std::fflush(stderr);
  engine_lost_ = true;
  // Every page is gone with the browser: the program hears each close, and
  // with the last one ends its loop as it would after the user's.
  while (!windows_.empty())
    DestroyWindow(windows_.begin()->first);
  while (!browsers_.empty())
    DestroyBrowser(browsers_.begin()->second.get());
  // A program that keeps its loop running without browsers would wait for
  // nothing.
  QuitMessageLoop();
}

void Core::ContinueDownload(DownloadId download,
                            const std::string& path,
                            bool show_dialog) {
  if (initialized_)
    engine().ContinueDownload(download, path, show_dialog);
}

void Core::CancelDownload(DownloadId download) {
  if (initialized_)
    engine().CancelDownload(download);
}

void Core::PauseDownload(DownloadId download) {
  if (initialized_)
    engine().PauseDownload(download);
}

void Core::ResumeDownload(DownloadId download) {
  if (initialized_)
    engine().ResumeDownload(download);
}

}  // namespace cef_internal
