// Every static entry point of the API that reaches the core: each records
// the program's call and hands it to the core, which does the work.

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/base/call_record.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_views.h"
#include "platform/core/core.h"
#include "platform/core/engine.h"
#include "platform/core/objects.h"
#include "platform/sandbox/cef_sandbox_win.h"

namespace {

using cef_internal::Core;

// Pads to eight digits, so a style of 0x80 is recorded as 0x00000080. The two-character prefix,
// eight digits and terminator take 11 of the 16 bytes, so no uint32_t value is cut short.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

// Only the presence of the pointer is recorded, not its address, so two runs that pass the same
// kind of arguments leave the same text.
std::string PointerText(const void* p) {
  return p ? "set" : "null";
}

// Prints the number itself rather than true or false, which is why log_severity and
// remote_debugging_port can share it with the on/off settings: a port of 9222 is recorded as 9222,
// a switch as 0 or 1.
std::string Flag(int value) {
  return std::to_string(value);
}

// Turns the check into text for the record. The result does not steer the call: CefExecuteProcess
// and CefInitialize go on to the core whichever text comes back.
std::string SandboxInfoText(void* windows_sandbox_info) {
  return cef_sandbox::IsValidSandboxInfo(windows_sandbox_info)
             ? "sandbox_info=valid"
             : "sandbox_info=invalid";
}

}  // namespace

// ------------------------------------------------------------ Process model

int CefRunWinMainWithPreferredStackSize(wWinMainPtr wWinMain,
                                        HINSTANCE hInstance,
                                        LPWSTR lpCmdLine,
                                        int nCmdShow) {
  RECORD_API_CALL("CefRunWinMainWithPreferredStackSize",
                  {Core::Get().in_nested_run() ? "nested" : "outer"});
  return Core::Get().RunOnPreferredStack(wWinMain, hInstance, lpCmdLine,
                                         nCmdShow);
}

void CefEnableHighDPISupport() {
  RECORD_API_CALL("CefEnableHighDPISupport");
  cef_engine::EnableHighDpiSupport();
}

int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info) {
  RECORD_API_CALL("CefExecuteProcess",
                  {args.instance ? "instance=set" : "instance=null",
                   application ? "application=set" : "application=null",
                   SandboxInfoText(windows_sandbox_info)});
  return Core::Get().ExecuteProcess();
}

bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info) {
  RECORD_API_CALL(
      "CefInitialize",
      {args.instance ? "instance=set" : "instance=null",
       "size=" + std::to_string(settings.size),
       "no_sandbox=" + Flag(settings.no_sandbox),
       "browser_subprocess_path=" + settings.browser_subprocess_path.ToString(),
       "chrome_runtime=" + Flag(settings.chrome_runtime),
       "multi_threaded_message_loop=" +
           Flag(settings.multi_threaded_message_loop),
       "external_message_pump=" + Flag(settings.external_message_pump),
       "windowless_rendering_enabled=" +
           Flag(settings.windowless_rendering_enabled),
       "command_line_args_disabled=" +
           Flag(settings.command_line_args_disabled),
       "cache_path=" + settings.cache_path.ToString(),
       "root_cache_path=" + settings.root_cache_path.ToString(),
       "log_severity=" + Flag(settings.log_severity),
       "remote_debugging_port=" + Flag(settings.remote_debugging_port),
       application ? "application=set" : "application=null",
       SandboxInfoText(windows_sandbox_info)});
  return Core::Get().Initialize(settings, application);
}

void CefRunMessageLoop() {
  RECORD_API_CALL("CefRunMessageLoop");
  Core::Get().RunMessageLoop();
}

void CefQuitMessageLoop() {
  RECORD_API_CALL("CefQuitMessageLoop");
  Core::Get().QuitMessageLoop();
}

void CefShutdown() {
  RECORD_API_CALL("CefShutdown");
  Core::Get().Shutdown();
}

// --------------------------------------------------------- Browser creation

// static
bool CefBrowserHost::CreateBrowser(
    const CefWindowInfo& window_info,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  RECORD_API_CALL(
      "CreateBrowser",
      {"ex_style=" + Hex(window_info.ex_style),
       "window_name=" + window_info.window_name.ToString(),
       "style=" + Hex(window_info.style),
       "x=" + std::to_string(window_info.bounds.x),
       "y=" + std::to_string(window_info.bounds.y),
       "width=" + std::to_string(window_info.bounds.width),
       "height=" + std::to_string(window_info.bounds.height),
       "parent_window=" + PointerText(window_info.parent_window),
       "menu=" + PointerText(window_info.menu),
       "windowless_rendering_enabled=" +
           std::to_string(window_info.windowless_rendering_enabled),
       "shared_texture_enabled=" +
           std::to_string(window_info.shared_texture_enabled),
       "external_begin_frame_enabled=" +
           std::to_string(window_info.external_begin_frame_enabled),
       "window=" + PointerText(window_info.window),
       "client=" + PointerText(client.get()), "url=" + url.ToString(),
       "settings_size=" + std::to_string(settings.size),
       "extra_info=" + PointerText(extra_info.get()),
       "request_context=" + PointerText(request_context.get())});
  return Core::Get().CreateNativeBrowser(window_info, client, url.ToString());
}

// static
CefRefPtr<CefBrowserView> CefBrowserView::CreateBrowserView(
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context,
    CefRefPtr<CefBrowserViewDelegate> delegate) {
  RECORD_API_CALL(
      "CreateBrowserView",
      {"client=" + PointerText(client.get()), "url=" + url.ToString(),
       "settings_size=" + std::to_string(settings.size),
       "extra_info=" + PointerText(extra_info.get()),
       "request_context=" + PointerText(request_context.get()),
       "delegate=" + PointerText(delegate.get())});
  return Core::Get().CreateBrowserView(client, url.ToString(), delegate);
}

// static
CefRefPtr<CefBrowserView> CefBrowserView::GetForBrowser(
    CefRefPtr<CefBrowser> browser) {
  RECORD_API_CALL(
      "GetForBrowser",
      {browser ? std::to_string(browser->GetIdentifier()) : "null"});
  if (!browser)
    return nullptr;
  // Only the framework's own browsers have views.
  auto* impl = dynamic_cast<cef_internal::BrowserImpl*>(browser.get());
  if (!impl)
    return nullptr;
  return impl->view().get();
}

// static
CefRefPtr<CefWindow> CefWindow::CreateTopLevelWindow(
    CefRefPtr<CefWindowDelegate> delegate) {
  RECORD_API_CALL("CreateTopLevelWindow",
                  {"delegate=" + PointerText(delegate.get())});
  return Core::Get().CreateTopLevelWindow(delegate);
}
