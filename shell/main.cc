#include <windows.h>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_base.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_types.h"
#include "platform/sandbox/cef_sandbox_win.h"
#include "shell/app.h"

int APIENTRY wWinMain(HINSTANCE hInstance,
                      HINSTANCE hPrevInstance,
                      LPWSTR lpCmdLine,
                      int nCmdShow) {
  // The main thread's stack is small: the framework runs the whole entry
  // again on a stack of its own choosing, and this call only passes the
  // result on.
  int exit_code = CefRunWinMainWithPreferredStackSize(wWinMain, hInstance,
                                                      lpCmdLine, nCmdShow);
  if (exit_code >= 0)
    return exit_code;

  CefEnableHighDPISupport();

  void* sandbox_info = cef_sandbox_info_create();

  CefMainArgs main_args(hInstance);

  // Sub-processes (renderer, GPU, ...) run here to their end, without any
  // object of the shell's.
  exit_code = CefExecuteProcess(main_args, nullptr, sandbox_info);
  if (exit_code >= 0) {
    cef_sandbox_info_destroy(sandbox_info);
    return exit_code;
  }

  {
    // Given up in the reverse order of their creation at the end of this
    // block, after the framework has been shut down.
    CefRefPtr<CefCommandLine> command_line =
        CefCommandLine::CreateCommandLine();
    // The whole process command line, program path included, not
    // |lpCmdLine|.
    const wchar_t* command_line_text = GetCommandLineW();
    command_line->InitFromString(command_line_text ? command_line_text : L"");

    // The sandbox stays on and the message loop runs on this thread.
    CefSettings settings;
    if (command_line->HasSwitch("enable-chrome-runtime"))
      settings.chrome_runtime = 1;

    CefRefPtr<ShellApp> app(new ShellApp());

    // A framework that did not start makes the loop return at once.
    CefInitialize(main_args, settings, app, sandbox_info);

    // Returns once the last browser has closed.
    CefRunMessageLoop();

    CefShutdown();
  }

  cef_sandbox_info_destroy(sandbox_info);
  return 0;
}
