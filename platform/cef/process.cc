// The process model: the entry's run on the framework's stack, helper
// processes, start-up, the message loop and shutdown.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cef/api_log.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/core.h"
#include "platform/cef/preferred_stack.h"
#include "platform/sandbox/cef_sandbox_win.h"

namespace {

using cef_internal::Core;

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

bool g_in_nested_run = false;

void RunNested(void* data) {
  NestedRun* run = static_cast<NestedRun*>(data);
  run->result =
      run->entry(run->instance, nullptr, run->command_line, run->show_command);
}

// Read the way CefExecuteProcess reads it, so that both agree on which
// processes are helpers.
bool IsHelperProcess() {
  cef_internal::ScopedFrameworkCalls framework_calls;
  auto command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(GetCommandLineW());
  return command_line->HasSwitch("type");
}

std::string Flag(int value) {
  return std::to_string(value);
}

}  // namespace

int CefRunWinMainWithPreferredStackSize(wWinMainPtr wWinMain,
                                        HINSTANCE hInstance,
                                        LPWSTR lpCmdLine,
                                        int nCmdShow) {
  LOG_API_CALL("CefRunWinMainWithPreferredStackSize",
               {g_in_nested_run ? "nested" : "outer"});
  if (g_in_nested_run || !wWinMain)
    return -1;
  // Helper processes keep the stack the system gave them: the engine's
  // renderers scan their own thread's stack and must find it where the
  // system says it is.
  if (IsHelperProcess())
    return -1;

  NestedRun run;
  run.entry = wWinMain;
  run.instance = hInstance;
  run.command_line = lpCmdLine;
  run.show_command = nCmdShow;
  g_in_nested_run = true;
  const bool ran =
      cef_internal::RunOnOwnStack(kPreferredStackSize, &RunNested, &run);
  g_in_nested_run = false;
  // No bigger stack to be had: the caller goes on on its own stack.
  if (!ran)
    return -1;
  return cef_internal::ExitCodeOfRun(run.result);
}

void CefEnableHighDPISupport() {
  LOG_API_CALL("CefEnableHighDPISupport");
  // The engines here scale with the display on their own; nothing to switch
  // on per process.
}

int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info) {
  LOG_API_CALL("CefExecuteProcess",
               {args.instance ? "instance=set" : "instance=null",
                application ? "application=set" : "application=null",
                cef_sandbox::IsValidSandboxInfo(windows_sandbox_info)
                    ? "sandbox_info=valid"
                    : "sandbox_info=invalid"});
  return Core::Get().ExecuteProcess();
}

bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info) {
  LOG_API_CALL(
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
       cef_sandbox::IsValidSandboxInfo(windows_sandbox_info)
           ? "sandbox_info=valid"
           : "sandbox_info=invalid"});
  return Core::Get().Initialize(settings, application);
}

void CefRunMessageLoop() {
  LOG_API_CALL("CefRunMessageLoop");
  Core::Get().RunMessageLoop();
}

void CefQuitMessageLoop() {
  LOG_API_CALL("CefQuitMessageLoop");
  Core::Get().QuitMessageLoop();
}

void CefShutdown() {
  LOG_API_CALL("CefShutdown");
  Core::Get().Shutdown();
}
