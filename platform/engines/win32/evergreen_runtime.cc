#include "platform/engines/win32/evergreen_runtime.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "platform/engines/win32/app_user_model.h"
#include "platform/engines/win32/com.h"

namespace win32_engine {

namespace {

constexpr wchar_t kClientStateRoot[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";
// The channels, most stable first, by the ids under which Microsoft Edge
// Update keeps them: the WebView2 Runtime, then Microsoft Edge Beta, Dev
// and Canary. Their places here are their numbers in ReleaseChannels.
constexpr const wchar_t* kChannels[] = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
constexpr wchar_t kVersionFolderValue[] = L"EBWebView";
// Where administrators set the loader's policies, one key a setting.
constexpr wchar_t kPolicyRoot[] =
    L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";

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
constexpr wchar_t kOldestVersionText[] = L"86.0.616.0";

constexpr int kInstalledRuntime = 0;

using CreateInternalFunction = HRESULT(STDMETHODCALLTYPE*)(
    BOOL unknown,
    int runtime_kind,
    PCWSTR user_data_folder,
    ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// A string or number value of |key|, as text; nothing when there is none.
std::optional<std::wstring> RegistryText(HKEY key, const std::wstring& name) {
  DWORD type = 0;
  DWORD size = 0;
  constexpr DWORD kTypes = RRF_RT_REG_SZ | RRF_RT_REG_DWORD;
  if (RegGetValueW(key, nullptr, name.c_str(), kTypes, &type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type == REG_DWORD) {
    DWORD number = 0;
    size = sizeof(number);
    if (RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_DWORD, nullptr,
                     &number, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return std::to_wstring(number);
  }
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  // RRF_RT_REG_SZ: a string, terminated, or nothing.
  if (RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr,
                   text.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// One of the loader's settings, as Microsoft documents them: a policy for
// this program, machine-wide before the user's own (in the policy's key,
// the value named for the program's Application User Model ID, for its
// executable's name, or "*" for every program), else the environment
// variable |variable|. Nothing when none is set.
std::optional<std::wstring> LoaderSetting(const wchar_t* policy,
                                          const wchar_t* variable) {
  const std::wstring path = ProgramPath();
  const std::wstring names[] = {
      kAppUserModelId, path.substr(path.find_last_of(L"\\/") + 1), L"*"};
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, (std::wstring(kPolicyRoot) + policy).c_str(), 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
      continue;
    }
    std::optional<std::wstring> value;
    for (const std::wstring& name : names) {
      if (!name.empty() && (value = RegistryText(key, name)))
        break;
    }
    RegCloseKey(key);
    if (value)
      return value;
  }
  wchar_t buffer[4096];
  const DWORD length = GetEnvironmentVariableW(variable, buffer, 4096);
  if (length > 0 && length < 4096)
    return std::wstring(buffer, length);
  return std::nullopt;
}

// The channels to look in, in the order to look: every one, most stable
// first, unless ReleaseChannels names fewer (numbers separated by commas)
// or ChannelSearchKind (ReleaseChannelPreference, its older name) is 1,
// least stable first.
std::vector<const wchar_t*> ChannelsToSearch() {
  std::vector<bool> wanted(std::size(kChannels), true);
  if (std::optional<std::wstring> list =
          LoaderSetting(L"ReleaseChannels", L"WEBVIEW2_RELEASE_CHANNELS")) {
    std::vector<bool> named(std::size(kChannels), false);
    bool any = false;
    for (size_t at = 0; at <= list->size();) {
      const size_t comma = std::min(list->find(L',', at), list->size());
      const std::wstring item = list->substr(at, comma - at);
      wchar_t* end = nullptr;
      const unsigned long number = std::wcstoul(item.c_str(), &end, 10);
      if (end != item.c_str() && number < named.size()) {
        named[number] = true;
        any = true;
      }
      at = comma + 1;
    }
    // A list that names no channel is no restriction.
    if (any)
      wanted = named;
  }
  std::optional<std::wstring> kind =
      LoaderSetting(L"ChannelSearchKind", L"WEBVIEW2_CHANNEL_SEARCH_KIND");
  if (!kind) {
    kind = LoaderSetting(L"ReleaseChannelPreference",
                         L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
  }
  std::vector<const wchar_t*> channels;
  for (size_t i = 0; i < std::size(kChannels); ++i) {
    if (wanted[i])
      channels.push_back(kChannels[i]);
  }
  if (kind && *kind == L"1")
    std::reverse(channels.begin(), channels.end());
  return channels;
}

std::wstring WithoutTrailingSlashes(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
    path.pop_back();
  return path;
}

std::wstring VersionFolder(HKEY root, const wchar_t* channel) {
  // The 32-bit view of the registry, where the installer writes, whatever
  // the program's own bitness.
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, (std::wstring(kClientStateRoot) + channel).c_str(), 0,
                    KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return std::wstring();
  }
  const std::optional<std::wstring> folder =
      RegistryText(key, kVersionFolderValue);
  RegCloseKey(key);
  return folder ? WithoutTrailingSlashes(*folder) : std::wstring();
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

// What the program asks of the runtime beyond its defaults: the browser
// arguments a policy or the environment names.
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  static ComPtr<ICoreWebView2EnvironmentOptions> Create(
      std::wstring arguments) {
    ComPtr<ICoreWebView2EnvironmentOptions> options;
    *options.Receive() = new EnvironmentOptions(std::move(arguments));
    return options;
  }

  // ICoreWebView2EnvironmentOptions:
  HRESULT STDMETHODCALLTYPE
  get_AdditionalBrowserArguments(LPWSTR* value) override {
    return Out(value, arguments_);
  }
  HRESULT STDMETHODCALLTYPE
  put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    // The system's language, as without options.
    return Out(value, L"");
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE
  get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    // The oldest runtime this program works with: any found is newer.
    return Out(value, kOldestVersionText);
  }
  HRESULT STDMETHODCALLTYPE
  put_TargetCompatibleBrowserVersion(LPCWSTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow)
      return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return S_OK;
  }

 private:
  explicit EnvironmentOptions(std::wstring arguments)
      : arguments_(std::move(arguments)) {}

  static HRESULT Out(LPWSTR* value, const std::wstring& text) {
    if (!value)
      return E_POINTER;
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*value)
      return E_OUTOFMEMORY;
    std::memcpy(*value, text.c_str(), bytes);
    return S_OK;
  }

  std::wstring arguments_;
};

// Loads the runtime's DLL from |folder| and starts creating the
// environment with it; false when it is not there or not usable.
bool StartFrom(
    const std::wstring& folder,
    const std::wstring& user_data_folder,
    ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
    DWORD load_flags,
    HRESULT* result) {
  HMODULE runtime =
      LoadLibraryExW((folder + kRuntimeDll).c_str(), nullptr, load_flags);
  if (!runtime)
    return false;
  auto create = reinterpret_cast<CreateInternalFunction>(
      reinterpret_cast<void*>(GetProcAddress(
          runtime, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (!create) {
    FreeLibrary(runtime);
    return false;
  }
  // The DLL stays loaded for the life of the process, as the objects it
  // makes run its code.
  *result = create(TRUE, kInstalledRuntime, user_data_folder.c_str(), options,
                   handler);
  return true;
}

}  // namespace

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0)
      return std::wstring();
    if (length < path.size())
      return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

bool CreateEnvironmentFromInstalledRuntime(
    const std::wstring& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
    DWORD load_flags,
    HRESULT* result) {
  // What the loader would take from its policies and environment
  // variables, so that an administrator's or a developer's choice holds
  // on this path too.
  std::wstring data_folder = user_data_folder;
  if (std::optional<std::wstring> named =
          LoaderSetting(L"UserDataFolder", L"WEBVIEW2_USER_DATA_FOLDER");
      named && !named->empty()) {
    data_folder = *named;
  }
  ComPtr<ICoreWebView2EnvironmentOptions> options;
  if (std::optional<std::wstring> arguments =
          LoaderSetting(L"AdditionalBrowserArguments",
                        L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
      arguments && !arguments->empty()) {
    options = EnvironmentOptions::Create(*arguments);
  }
  if (std::optional<std::wstring> named = LoaderSetting(
          L"BrowserExecutableFolder", L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
      named && !named->empty()) {
    // A runtime of a fixed version, in that folder (relative to the
    // program's): that one or none, never the installed one instead.
    std::wstring folder = WithoutTrailingSlashes(*named);
    const bool absolute = (folder.size() >= 2 && folder[1] == L':') ||
                          folder.starts_with(L"\\\\");
    if (!absolute) {
      const std::wstring program = ProgramPath();
      folder = program.substr(0, program.find_last_of(L"\\/") + 1) + folder;
    }
    return StartFrom(folder, data_folder, options.get(), handler, load_flags,
                     result);
  }
  // Each channel in turn, a per-machine install before one for this user
  // only.
  for (const wchar_t* channel : ChannelsToSearch()) {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      const std::wstring folder = VersionFolder(root, channel);
      if (!folder.empty() && IsUsableVersion(folder) &&
          StartFrom(folder, data_folder, options.get(), handler, load_flags,
                    result)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace win32_engine
