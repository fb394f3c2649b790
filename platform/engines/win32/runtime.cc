#include "platform/engines/win32/runtime.h"

#include <utility>

namespace win32_engine {

namespace {

// How long the runtime's browser process has to end on its own once the
// program has let go of it (it usually takes well under a second).
constexpr DWORD kBrowserProcessExitTimeoutMs = 10000;
// How long removing the user data folder is tried: a file of it may be
// closed a moment after the process that held it has ended.
constexpr DWORD kRemoveFolderTimeoutMs = 3000;
constexpr DWORD kRemoveFolderRetryMs = 100;

bool MeansNoRuntime(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         result == HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED);
}

// Dispatches the thread's messages until |handle| (if any) is signalled or
// |timeout_ms| has passed: the runtime finishes its part of letting go
// through messages to windows of its own in this process. Answers whether
// |handle| was signalled.
bool PumpMessagesUntil(HANDLE handle, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // The message loop is over; a late quit request has nothing to end.
      if (message.message == WM_QUIT)
        continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline)
      return handle && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    const DWORD wait = MsgWaitForMultipleObjects(
        handle ? 1 : 0, handle ? &handle : nullptr, FALSE,
        static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    if (handle && wait == WAIT_OBJECT_0)
      return true;
  }
}

}  // namespace

Runtime::Runtime() = default;

Runtime::~Runtime() {
  Shutdown();
}

void Runtime::Start(std::function<void()> on_settled) {
  alive_ = std::make_shared<bool>(true);
  auto settle = [this, on_settled](State state, HRESULT error) {
    if (state_ != State::kStarting)
      return;
    state_ = state;
    error_ = error;
    if (on_settled)
      on_settled();
  };

  user_data_folder_ = CreateUserDataFolder();
  if (user_data_folder_.empty()) {
    settle(State::kFailed, HRESULT_FROM_WIN32(GetLastError()));
    return;
  }

  std::weak_ptr<bool> alive = alive_;
  auto handler =
      Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::
          Create([this, alive, settle](HRESULT result,
                                       ICoreWebView2Environment* environment) {
            if (alive.expired())
              return S_OK;
            if (SUCCEEDED(result) && environment) {
              environment_ = environment;
              settle(State::kReady, S_OK);
            } else {
              settle(MeansNoRuntime(result) ? State::kMissing : State::kFailed,
                     FAILED(result) ? result : E_UNEXPECTED);
            }
            return S_OK;
          });
  const RuntimeStart start =
      CreateEnvironment(user_data_folder_, handler.get());
  if (start.source == RuntimeSource::kNone) {
    settle(State::kMissing, start.result);
  } else if (FAILED(start.result)) {
    settle(MeansNoRuntime(start.result) ? State::kMissing : State::kFailed,
           start.result);
  }
}

void Runtime::WatchBrowserProcess(UINT32 process_id) {
  if (browser_process_ || process_id == 0)
    return;
  browser_process_ =
      OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, process_id);
}

void Runtime::Shutdown() {
  alive_.reset();
  environment_.Reset();
  if (browser_process_) {
    if (!PumpMessagesUntil(browser_process_, kBrowserProcessExitTimeoutMs)) {
      // It stays although nothing of it is in use: end it, so that no
      // process of ours is left behind and its folder can go.
      TerminateProcess(browser_process_, 1);
      WaitForSingleObject(browser_process_, kBrowserProcessExitTimeoutMs);
    }
    CloseHandle(browser_process_);
    browser_process_ = nullptr;
  }
  if (!user_data_folder_.empty()) {
    const ULONGLONG deadline = GetTickCount64() + kRemoveFolderTimeoutMs;
    while (!RemoveFolder(user_data_folder_) && GetTickCount64() < deadline)
      PumpMessagesUntil(nullptr, kRemoveFolderRetryMs);
    user_data_folder_.clear();
  }
}

std::wstring CreateUserDataFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH)
    return std::wstring();
  const std::wstring base = std::wstring(temp) + L"varnholt-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-";
  // A folder that exists already belongs to someone else: never reuse one.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::wstring folder =
        base + std::to_wstring(GetTickCount64() % 1000000 + attempt);
    if (CreateDirectoryW(folder.c_str(), nullptr))
      return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return std::wstring();
  }
  return std::wstring();
}

bool RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic,
                                 &entry, FindExSearchNameMatch, nullptr, 0);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..")
        continue;
      const std::wstring path = folder + L"\\" + name;
      const DWORD attributes = entry.dwFileAttributes;
      if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
      } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link to a folder elsewhere: the link goes, what it points to
        // stays.
        RemoveDirectoryW(path.c_str());
      } else {
        RemoveFolder(path);
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  return RemoveDirectoryW(folder.c_str()) ||
         GetLastError() == ERROR_FILE_NOT_FOUND ||
         GetLastError() == ERROR_PATH_NOT_FOUND;
}

}  // namespace win32_engine
