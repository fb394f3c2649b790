// Reaching the WebView2 runtime at run time: the image links nothing of
// it and imports only system DLLs.

#ifndef PLATFORM_ENGINES_WIN32_RUNTIME_LOADER_H_
#define PLATFORM_ENGINES_WIN32_RUNTIME_LOADER_H_

#include <windows.h>

#include <string>

#include "platform/engines/win32/webview2.h"

namespace win32_engine {

enum class RuntimeSource {
  // The Evergreen runtime installed on this computer, found without the
  // loader (evergreen_runtime.h).
  kInstalledRuntime,
  // WebView2Loader.dll from the folder of an installed program.
  kLoaderDll,
  // Neither: no runtime to use.
  kNone,
};

struct RuntimeStart {
  RuntimeSource source = RuntimeSource::kNone;
  // The result of the call that starts creating the environment.
  HRESULT result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
};

// Starts creating a WebView2 environment that keeps its data in
// |user_data_folder|. Unless it answers a failure, |handler| hears the
// outcome later, from the message loop. The installed Evergreen runtime
// comes first; without one, WebView2Loader.dll beside the program, by its
// full path and only when the user cannot write to the program's folder or
// to the DLL (an installed program). No DLL is ever looked for on PATH or
// in the current folder. Must run on a thread in a single-threaded
// apartment.
RuntimeStart CreateEnvironment(
    const std::wstring& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_RUNTIME_LOADER_H_
