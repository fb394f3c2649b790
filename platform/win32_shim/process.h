// Start-up glue for hosts that are not Windows: what the Windows runtime
// would know about the process before it calls wWinMain.

#ifndef PLATFORM_WIN32_SHIM_PROCESS_H_
#define PLATFORM_WIN32_SHIM_PROCESS_H_

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace win32_shim {

// Records the process's arguments (argv[0] the program), UTF-8. The entry
// glue calls it first; tests call it to give a run a command line.
void SetProcessArguments(const std::vector<std::string>& argv);

// The arguments recorded by SetProcessArguments.
const std::vector<std::string>& GetProcessArguments();

// Sets the text that GetCommandLineW answers, verbatim, for tests that need
// a command line no argument vector produces (an empty one, say).
void SetCommandLineTextForTesting(const std::wstring& text);

// The program's Unicode GUI entry point.
using WinMainFunction = int(APIENTRY*)(HINSTANCE, HINSTANCE, LPWSTR, int);

// Starts the program as the Windows runtime would: records |argv|, then
// calls |entry| with the module's instance, no previous instance, the command
// line after the program path and SW_SHOWDEFAULT. Answers |entry|'s result.
int RunWinMain(const std::vector<std::string>& argv, WinMainFunction entry);

// Where SetWindowTextW sends captions: the framework routes them to the
// engine's native window. Answers false for an unknown window.
using WindowTextSink = std::function<bool(HWND, const std::u16string&)>;
// Installs |sink| and answers the one it replaces.
WindowTextSink SetWindowTextSink(WindowTextSink sink);

}  // namespace win32_shim

#endif  // PLATFORM_WIN32_SHIM_PROCESS_H_
