#include "platform/engines/win32/runtime_loader.h"

#include <cstdint>
#include <vector>

#include "platform/engines/win32/evergreen_runtime.h"

namespace win32_engine {

namespace {

constexpr wchar_t kLoaderDll[] = L"WebView2Loader.dll";

// What a DLL loaded by full path may bring in with it: DLLs from its own
// folder and the system's, never the current folder or PATH.
constexpr DWORD kLoadFlags =
    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// Rights with which a user could put a DLL of their own in place of the
// loader: add to the folder, write, delete or replace the file, or give
// themselves any of these (the owner of an object may always change its
// permissions).
constexpr DWORD kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA |
                                FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                WRITE_OWNER;

// Before anything of the program runs (this is static initialisation,
// ahead of wWinMain): a DLL loaded by name, by the program or by any
// component in its process, comes from the system folder only, never from
// the program's folder, the current folder or PATH, where a downloaded
// file may lie. SetDllDirectoryW(L"") also keeps the current folder out of
// loads that ask for the older, altered search order.
[[maybe_unused]] const bool dll_search_restricted =
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) &&
    SetDllDirectoryW(L"");

// The folder of the running executable, without a trailing backslash
// unless it is a drive's root; empty when it cannot be told.
std::wstring ProgramFolder() {
  const std::wstring path = ProgramPath();
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos)
    return std::wstring();
  const bool root = slash > 0 && path[slash - 1] == L':';
  return path.substr(0, root ? slash + 1 : slash);
}

// Whether the user this process runs as could change |path|, a file or a
// folder (kChangeRights), as Windows would judge a request of this
// process's token against the object's permissions. Any doubt (a
// permission that cannot be read, a file system without permissions)
// answers yes.
//
// Trying to create a file there instead would tell less: it leaves a trace
// behind, says nothing of replacing a file or of changing permissions, and
// under wine, which judges tokens from the Unix owner and mode bits as
// Windows would, it succeeds whenever the Unix user may write, root
// everywhere.
bool UserMayChange(const std::wstring& path) {
  constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION |
                                          GROUP_SECURITY_INFORMATION |
                                          DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityW(path.c_str(), kParts, nullptr, 0, &size);
  if (size == 0)
    return true;
  // 8-byte units keep the descriptor aligned as the functions want it.
  std::vector<uint64_t> descriptor((size + 7) / 8);
  auto* security = static_cast<PSECURITY_DESCRIPTOR>(descriptor.data());
  if (!GetFileSecurityW(path.c_str(), kParts, security, size, &size))
    return true;

  // The thread's own token if it impersonates, else the process's; a
  // check wants a token of impersonation level.
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE,
                       &token) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY,
                        &token)) {
    return true;
  }
  HANDLE check_token = nullptr;
  const BOOL duplicated =
      DuplicateToken(token, SecurityIdentification, &check_token);
  CloseHandle(token);
  if (!duplicated)
    return true;

  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE,
                             FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  // Room for the privileges a check may name (taking ownership, say).
  uint64_t privileges[32] = {};
  DWORD privileges_size = sizeof(privileges);
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const BOOL checked =
      AccessCheck(security, check_token, MAXIMUM_ALLOWED, &mapping,
                  reinterpret_cast<PPRIVILEGE_SET>(privileges),
                  &privileges_size, &granted, &allowed);
  CloseHandle(check_token);
  return !checked || (allowed && (granted & kChangeRights) != 0);
}

// WebView2Loader.dll from the program's folder, by its full path, and only
// where the user cannot have put it (an installed program's folder): a
// portable copy kept in the downloads folder must not run a DLL that a web
// page offered there under that name.
HMODULE LoadLoaderBesideProgram() {
  const std::wstring folder = ProgramFolder();
  if (folder.empty())
    return nullptr;
  const std::wstring dll =
      folder + (folder.back() == L'\\' ? L"" : L"\\") + kLoaderDll;
  const DWORD attributes = GetFileAttributesW(dll.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return nullptr;
  }
  if (UserMayChange(folder) || UserMayChange(dll))
    return nullptr;
  return LoadLibraryExW(dll.c_str(), nullptr, kLoadFlags);
}

}  // namespace

RuntimeStart CreateEnvironment(
    const std::wstring& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  RuntimeStart start;
  if (CreateEnvironmentFromInstalledRuntime(user_data_folder, handler,
                                            kLoadFlags, &start.result)) {
    start.source = RuntimeSource::kInstalledRuntime;
    return start;
  }
  // The module stays loaded for the life of the process: the environment
  // and everything made from it run its code.
  if (HMODULE loader = LoadLoaderBesideProgram()) {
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
  return start;
}

}  // namespace win32_engine
