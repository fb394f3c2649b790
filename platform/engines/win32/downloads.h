// Downloads of the Windows engine: WebView2's DownloadStarting, held while
// the framework decides, the save dialog, and progress reports.

#ifndef PLATFORM_ENGINES_WIN32_DOWNLOADS_H_
#define PLATFORM_ENGINES_WIN32_DOWNLOADS_H_

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/engines/win32/com.h"
#include "platform/engines/win32/webview2.h"

namespace win32_engine {

class WindowDialogs;

class Downloads {
 public:
  // The save dialogs are shown through |dialogs|, which outlives this.
  explicit Downloads(WindowDialogs* dialogs);
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;
  ~Downloads();

  void set_observer(cef_engine::EngineObserver* observer) {
    observer_ = observer;
  }

  // The page of |browser| starts a download: it is held (the runtime shows
  // nothing of its own) and the core hears of it.
  void OnDownloadStarting(cef_engine::BrowserId browser,
                          ICoreWebView2DownloadStartingEventArgs* args);

  // The seam's download calls.
  void Continue(cef_engine::DownloadId id,
                const std::string& path,
                bool show_dialog);
  void Cancel(cef_engine::DownloadId id);
  void Pause(cef_engine::DownloadId id);
  void Resume(cef_engine::DownloadId id);
  // For the program's end: cancels what waits and what still arrives, and
  // stops listening to every download.
  void Clear();

 private:
  struct Download {
    cef_engine::BrowserId browser = 0;
    // Until the download is decided on.
    ComPtr<ICoreWebView2DownloadStartingEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
    ComPtr<ICoreWebView2DownloadOperation> operation;
    EventRegistrationToken state_token = {};
    EventRegistrationToken bytes_token = {};
    // Where the runtime would have put it: its folder is where the save
    // dialog starts.
    std::wstring default_path;
    // The save dialog is open for it.
    bool asking = false;
    cef_engine::DownloadInfo info;
  };

  // Lets the download go on into |path|, or cancels it (|path| null).
  void Decide(cef_engine::DownloadId id, const std::wstring* path);
  // Shows the save dialog, modal to |owner|, on |target|; asks before a
  // file is replaced.
  void AskWhereToSave(cef_engine::DownloadId id,
                      const std::wstring& target,
                      HWND owner);
  // Tells the core how a decided download is doing; forgets it once it has
  // ended.
  void Report(cef_engine::DownloadId id);
  void StopListening(Download& download);

  WindowDialogs* dialogs_;
  cef_engine::EngineObserver* observer_ = nullptr;
  cef_engine::DownloadId next_id_ = 1;
  std::map<cef_engine::DownloadId, Download> downloads_;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_DOWNLOADS_H_
