// The engine of the Windows image. No browser engine can be linked into
// this build, and this one does not pretend otherwise: its windows are real
// native windows with a real message loop, and their content area says in
// plain words that no page can be shown, naming the address it was given.

#ifndef PLATFORM_ENGINES_WIN32_WIN32_ENGINE_H_
#define PLATFORM_ENGINES_WIN32_WIN32_ENGINE_H_

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace win32_engine {

class Win32Engine : public cef_engine::Engine {
 public:
  Win32Engine();
  Win32Engine(const Win32Engine&) = delete;
  Win32Engine& operator=(const Win32Engine&) = delete;
  ~Win32Engine() override;

  // cef_engine::Engine:
  int RunSubprocess(const std::vector<std::string>& argv) override;
  bool Initialize(const cef_engine::InitParams& params,
                  cef_engine::EngineObserver* observer) override;
  void RunMessageLoop() override;
  void QuitMessageLoop() override;
  void PostTask(std::function<void()> task) override;
  void Shutdown() override;
  void CreateWindow(cef_engine::WindowId window,
                    const cef_engine::WindowParams& params) override;
  void ShowWindow(cef_engine::WindowId window) override;
  void HideWindow(cef_engine::WindowId window) override;
  void SetWindowTitle(cef_engine::WindowId window,
                      const std::u16string& title) override;
  void* NativeWindowHandle(cef_engine::WindowId window) override;
  void DestroyWindow(cef_engine::WindowId window) override;
  void CreateBrowser(cef_engine::BrowserId browser,
                     const std::string& url,
                     cef_engine::BrowserId opener) override;
  void AttachBrowser(cef_engine::BrowserId browser,
                     cef_engine::WindowId window) override;
  void FocusBrowser(cef_engine::BrowserId browser) override;
  void LoadUrl(cef_engine::BrowserId browser,
               cef_engine::FrameId frame,
               const std::string& url) override;
  void RunBeforeUnload(cef_engine::BrowserId browser) override;
  void DestroyBrowser(cef_engine::BrowserId browser) override;
  void ContinueDownload(cef_engine::DownloadId download,
                        const std::string& path,
                        bool show_dialog) override;
  void CancelDownload(cef_engine::DownloadId download) override;
  void PauseDownload(cef_engine::DownloadId download) override;
  void ResumeDownload(cef_engine::DownloadId download) override;

 private:
  // A native window; owned by |windows_|, reached from its HWND through the
  // window's user data.
  struct Window {
    Win32Engine* engine = nullptr;
    cef_engine::WindowId id = 0;
    HWND hwnd = nullptr;
    cef_engine::BrowserId browser = 0;
  };

  struct Browser {
    std::string url;
    cef_engine::WindowId window = 0;
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam);
  static LRESULT CALLBACK TaskWindowProc(HWND hwnd,
                                         UINT message,
                                         WPARAM wparam,
                                         LPARAM lparam);

  LRESULT HandleMessage(Window* window,
                        UINT message,
                        WPARAM wparam,
                        LPARAM lparam);
  void Paint(Window* window);
  // Makes sure that a message to run the queued tasks is on its way.
  void ScheduleTasks();
  void RunTasks();
  Window* WindowFor(cef_engine::WindowId window);
  void Repaint(cef_engine::WindowId window);

  cef_engine::EngineObserver* observer_ = nullptr;
  HINSTANCE instance_ = nullptr;
  ATOM window_class_ = 0;
  ATOM task_class_ = 0;
  // Message-only window that runs posted tasks; unlike a thread message,
  // its messages are not lost while a modal loop (a window being moved,
  // say) pumps the queue.
  HWND task_window_ = nullptr;
  HFONT font_ = nullptr;
  HICON icon_ = nullptr;
  HICON small_icon_ = nullptr;
  bool task_message_pending_ = false;
  bool quit_requested_ = false;
  bool shown_before_ = false;
  std::deque<std::function<void()>> tasks_;
  std::map<cef_engine::WindowId, std::unique_ptr<Window>> windows_;
  std::map<cef_engine::BrowserId, Browser> browsers_;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_WIN32_ENGINE_H_
