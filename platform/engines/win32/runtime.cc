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
// How long the end of the program waits for the removal of what killed
// runs left behind.
constexpr DWORD kSweepTimeoutMs = 5000;
// The stack the sweeper reserves. The image's own reserve is small, and is
// what a thread created without a size gets; the sweeper calls into the
// file system, whose filters and shell hooks may want more.
constexpr SIZE_T kSweeperStackReserve = 256 * 1024;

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

DWORD WINAPI RemoveLeftovers(void*) {
  RemoveLeftoverUserDataFolders();
  return 0;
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

  if (!user_data_folder_.Create()) {
    settle(State::kFailed, HRESULT_FROM_WIN32(GetLastError()));
    return;
  }
  // Runs that were killed left their folders; removing them may take a
  // while (a browser cache holds many files), so it goes on beside the
  // start. This run's folder is kept for its lock.
  sweeper_ = CreateThread(nullptr, kSweeperStackReserve, &RemoveLeftovers,
                          nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);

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
      CreateEnvironment(user_data_folder_.path(), handler.get());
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
  const ULONGLONG deadline = GetTickCount64() + kRemoveFolderTimeoutMs;
  while (!user_data_folder_.Remove() && GetTickCount64() < deadline)
    PumpMessagesUntil(nullptr, kRemoveFolderRetryMs);
  if (sweeper_) {
    // What it has not removed by then goes at a later start.
    WaitForSingleObject(sweeper_, kSweepTimeoutMs);
    CloseHandle(sweeper_);
    sweeper_ = nullptr;
  }
}

}  // namespace win32_engine
