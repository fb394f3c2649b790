// The WebView2 runtime of one run of the program: its environment, the user
// data folder made for this run, and the end of both at exit.

#ifndef PLATFORM_ENGINES_WIN32_RUNTIME_H_
#define PLATFORM_ENGINES_WIN32_RUNTIME_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/engines/win32/com.h"
#include "platform/engines/win32/runtime_loader.h"
#include "platform/engines/win32/user_data_folders.h"
#include "platform/engines/win32/webview2.h"

namespace win32_engine {

class Runtime {
 public:
  enum class State {
    kStarting,
    kReady,
    // No runtime is installed (and no loader beside the program).
    kMissing,
    // A runtime is there but did not start; error() says why.
    kFailed,
  };

  Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  // Makes this run's user data folder, starts removing those of runs that
  // were killed, and starts the runtime. |on_settled|
  // runs once the state has left kStarting: from the message loop when the
  // runtime answers, or from within this call when there is none.
  void Start(std::function<void()> on_settled);

  State state() const { return state_; }
  HRESULT error() const { return error_; }
  // The environment while kReady.
  ICoreWebView2Environment* environment() const { return environment_.get(); }

  // The runtime's browser process, as a web view reports it: Shutdown waits
  // for it to end.
  void WatchBrowserProcess(UINT32 process_id);

  // Lets go of the runtime, waits a while for its processes to end (ending
  // the browser process if it stays), and removes the user data folder.
  // Call once every web view is closed and released.
  void Shutdown();

 private:
  State state_ = State::kStarting;
  HRESULT error_ = S_OK;
  UserDataFolder user_data_folder_;
  // Removes the folders of runs that were killed, from Start on.
  HANDLE sweeper_ = nullptr;
  ComPtr<ICoreWebView2Environment> environment_;
  HANDLE browser_process_ = nullptr;
  // Cleared when the runtime is let go of, so that a late answer finds it.
  std::shared_ptr<bool> alive_;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_RUNTIME_H_
