// The process model: entry on the framework's stack, sub-processes,
// start-up, the message loop and shutdown; and the application object.

#ifndef PLATFORM_CEF_CEF_APP_H_
#define PLATFORM_CEF_CEF_APP_H_

#include <windows.h>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_types.h"

// Browser-process callbacks of the application.
class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  // The framework is ready to create browsers. Called once, from the
  // message loop.
  virtual void OnContextInitialized() {}
  // The client for browsers created without one (for example by the
  // framework itself). Null: none.
  virtual CefRefPtr<CefClient> GetDefaultClient() { return nullptr; }
};

// The application object handed to CefInitialize.
class CefApp : public virtual CefBaseRefCounted {
 public:
  // The browser-process handler, or null.
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() {
    return nullptr;
  }
};

using wWinMainPtr = int(APIENTRY*)(HINSTANCE, HINSTANCE, LPWSTR, int);

// Runs |wWinMain| again on a stack of the framework's preferred size and
// answers its exit code (0 or more); where the framework did not start
// (CefInitialize answered false) and the run answered 0, it answers 69
// instead (EX_UNAVAILABLE). Called from within that nested run, it answers
// -1: the run goes on in the caller.
int CefRunWinMainWithPreferredStackSize(wWinMainPtr wWinMain,
                                        HINSTANCE hInstance,
                                        LPWSTR lpCmdLine,
                                        int nCmdShow);

// Makes the process aware of the display's scale.
void CefEnableHighDPISupport();

// Runs a sub-process (a command line with --type=...) to its end and
// answers its exit code (0 or more); answers -1 in the browser process.
// |application| may be null.
int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info);

// Starts the framework in the browser process. Answers false when it could
// not start (it says why on stderr); the message loop then returns at once,
// and the process exits with 69 (see CefRunWinMainWithPreferredStackSize).
bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info);

// Runs the message loop until CefQuitMessageLoop. Returns at once when the
// framework is not running.
void CefRunMessageLoop();

// Makes CefRunMessageLoop return once the current task is done.
void CefQuitMessageLoop();

// Shuts the framework down: closes what is left, releases the application
// object and every client. Call after the message loop has returned.
void CefShutdown();

#endif  // PLATFORM_CEF_CEF_APP_H_
