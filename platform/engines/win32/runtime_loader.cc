#include "platform/engines/win32/runtime_loader.h"

#include "platform/engines/win32/evergreen_runtime.h"

namespace win32_engine {

namespace {

constexpr wchar_t kLoaderDll[] = L"WebView2Loader.dll";

// The folder of the running executable, with a trailing backslash.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0)
      return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

HMODULE LoadLoaderDll() {
  // Beside the program first, by its full path.
  const std::wstring folder = ProgramFolder();
  if (!folder.empty()) {
    if (HMODULE module = LoadLibraryW((folder + kLoaderDll).c_str()))
      return module;
  }
  // Then the DLL search path, which the engine has cleared of the current
  // folder (SetDllDirectoryW) so that a DLL planted there is not loaded.
  return LoadLibraryW(kLoaderDll);
}

}  // namespace

RuntimeStart CreateEnvironment(
    const std::wstring& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // The module stays loaded for the life of the process: the environment
  // and everything made from it run its code.
  if (HMODULE loader = LoadLoaderDll()) {
    auto create =
        reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFunction>(
            reinterpret_cast<void*>(GetProcAddress(
                loader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (create) {
      // No browser folder: the loader picks the installed runtime (or the
      // one its policies name).
      return {RuntimeSource::kLoaderDll,
              create(nullptr, user_data_folder.c_str(), nullptr, handler)};
    }
    FreeLibrary(loader);
  }
  RuntimeStart start;
  if (CreateEnvironmentFromInstalledRuntime(user_data_folder, handler,
                                            &start.result)) {
    start.source = RuntimeSource::kInstalledRuntime;
  }
  return start;
}

}  // namespace win32_engine
