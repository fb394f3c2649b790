#include "platform/engines/win32/evergreen_runtime.h"

#include <array>
#include <cwchar>

namespace win32_engine {

namespace {

constexpr wchar_t kClientStateKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\"
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kVersionFolderValue[] = L"EBWebView";

#if defined(__i386__)
constexpr wchar_t kRuntimeDll[] =
    L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#elif defined(__x86_64__)
constexpr wchar_t kRuntimeDll[] =
    L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#elif defined(__aarch64__)
constexpr wchar_t kRuntimeDll[] =
    L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#endif

// The oldest runtime whose entry point takes these arguments.
constexpr std::array<unsigned, 4> kOldestVersion = {86, 0, 616, 0};

constexpr int kInstalledRuntime = 0;

using CreateInternalFunction = HRESULT(STDMETHODCALLTYPE*)(
    BOOL unknown,
    int runtime_kind,
    PCWSTR user_data_folder,
    IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

std::wstring VersionFolder(HKEY root) {
  // The 32-bit view of the registry, where the installer writes, whatever
  // the program's own bitness.
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kClientStateKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                    &key) != ERROR_SUCCESS) {
    return std::wstring();
  }
  wchar_t folder[MAX_PATH] = {};
  DWORD size = sizeof(folder);
  // RRF_RT_REG_SZ: a string, terminated, or nothing.
  const LSTATUS status = RegGetValueW(key, nullptr, kVersionFolderValue,
                                      RRF_RT_REG_SZ, nullptr, folder, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS)
    return std::wstring();
  std::wstring path = folder;
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
    path.pop_back();
  return path;
}

// The folder's last component is the runtime's version, a.b.c.d.
bool IsUsableVersion(const std::wstring& folder) {
  const std::wstring name = folder.substr(folder.find_last_of(L"\\/") + 1);
  std::array<unsigned, 4> version = {};
  const wchar_t* at = name.c_str();
  for (size_t i = 0; i < version.size(); ++i) {
    wchar_t* end = nullptr;
    version[i] = static_cast<unsigned>(std::wcstoul(at, &end, 10));
    if (end == at || (i < 3 && *end != L'.') || (i == 3 && *end != L'\0'))
      return false;
    at = end + 1;
  }
  return version >= kOldestVersion;
}

}  // namespace

bool CreateEnvironmentFromInstalledRuntime(
    const std::wstring& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
    DWORD load_flags,
    HRESULT* result) {
  // A per-machine install first, then one for this user only.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    const std::wstring folder = VersionFolder(root);
    if (folder.empty() || !IsUsableVersion(folder))
      continue;
    HMODULE runtime =
        LoadLibraryExW((folder + kRuntimeDll).c_str(), nullptr, load_flags);
    if (!runtime)
      continue;
    auto create = reinterpret_cast<CreateInternalFunction>(
        reinterpret_cast<void*>(GetProcAddress(
            runtime, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!create) {
      FreeLibrary(runtime);
      continue;
    }
    // The DLL stays loaded for the life of the process, as the objects it
    // makes run its code.
    *result = create(TRUE, kInstalledRuntime, user_data_folder.c_str(), nullptr,
                     handler);
    return true;
  }
  return false;
}

}  // namespace win32_engine
