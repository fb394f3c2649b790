// Every dialog the Windows engine shows for a page's window (the page's own
// dialogs, the save dialog and its question, and any other question the
// window asks) goes through the engine's WindowDialogs:
// - One at a time for the whole program. A Windows dialog runs a modal
//   loop of its own, in which the program's tasks and the runtime's events
//   go on; a dialog that arrived meanwhile used to open a second loop inside
//   the first, and answers came back last in, first out. Now it waits its
//   turn, first come, first shown.
// - Closing the window always wins. A dialog is modal to a hidden window of
//   its own that the page's window owns, not to the page's window: the
//   dialog stays above that window, which keeps its close button. A close
//   request dismisses the window's dialogs, as if the user had cancelled
//   them: an open one is sent IDCANCEL, waiting ones are cancelled unshown.
//
// How to show a dialog for a browser's window:
//   dialogs.Add(browser,
//               [](HWND owner) { /* DialogBox...(owner) or GetSaveFileNameW
//                                   with hwndOwner = owner; use the answer */
//                                   },
//               [] { /* never shown: answer as cancelled */ });
// A dialog shown so must take IDCANCEL (WM_COMMAND) as Cancel, as Windows'
// own dialogs do.

#ifndef PLATFORM_ENGINES_WIN32_WINDOW_DIALOGS_H_
#define PLATFORM_ENGINES_WIN32_WINDOW_DIALOGS_H_

#include <windows.h>

#include <deque>
#include <functional>
#include <map>

#include "platform/core/dialog_gate.h"
#include "platform/core/engine.h"

namespace win32_engine {

class WindowDialogs {
 public:
  // Whether a close request dismisses a dialog (dialog_gate.h).
  using OnClose = cef_internal::DialogGate::OnClose;

  // |window_of| names the window that shows a browser (null: none now);
  // |post_task| runs a task from the message loop.
  WindowDialogs(std::function<HWND(cef_engine::BrowserId)> window_of,
                std::function<void(std::function<void()>)> post_task);
  WindowDialogs(const WindowDialogs&) = delete;
  WindowDialogs& operator=(const WindowDialogs&) = delete;
  ~WindowDialogs();

  // Queues a dialog of |browser|'s window. When its turn comes (from a task
  // of its own, never inside this call), |show| runs with the window to
  // make the dialog modal to, and returns once the dialog is answered or
  // dismissed. |cancel| runs instead when the dialog goes unshown: its
  // window closes, or its page goes, before its turn.
  // |of_page|: a dialog the page opened (alert, confirm, prompt, the
  // question whether to leave it), which goes with the page's renderer.
  void Add(cef_engine::BrowserId browser,
           std::function<void(HWND owner)> show,
           std::function<void()> cancel,
           OnClose on_close = OnClose::kDismiss,
           bool of_page = false);

  // The user asks to close |browser|'s window: its dialogs are dismissed.
  void OnCloseRequested(cef_engine::BrowserId browser);
  // |browser|'s window closes (its beforeunload step runs): its dialogs are
  // dismissed and new ones not shown, until the close is refused
  // (|closing| false).
  void SetClosing(cef_engine::BrowserId browser, bool closing);
  bool closing(cef_engine::BrowserId browser) const;
  // Whether the dialog shown now was dismissed: a |show| that asks more in
  // its turn (a question after the save dialog) stops asking.
  bool dismissed() const { return shown_dismissed_; }
  // |browser| is gone: every dialog of it is dismissed, the close's own
  // question too.
  void OnBrowserGone(cef_engine::BrowserId browser);
  // |browser|'s page is gone (its renderer ended): the dialogs it opened
  // are dismissed, those of the program (a save dialog) stay.
  void OnPageGone(cef_engine::BrowserId browser);
  // Cancels every dialog still waiting; for the engine's end.
  void Clear();

 private:
  struct Dialog {
    cef_engine::BrowserId browser = 0;
    std::function<void(HWND)> show;
    std::function<void()> cancel;
    OnClose on_close = OnClose::kDismiss;
    bool of_page = false;
  };

  // Dismisses |browser|'s dialogs (those of kKeep too, with |all|; only
  // those of its page, with |page_only|).
  void Dismiss(cef_engine::BrowserId browser, bool all, bool page_only = false);
  void ScheduleNext();
  void ShowNext();
  // A hidden window over |window| that |window| owns, for the dialog to be
  // modal to.
  HWND MakeOwner(HWND window);
  // Sends IDCANCEL to the dialog shown now.
  void CancelShown();

  std::function<HWND(cef_engine::BrowserId)> window_of_;
  std::function<void(std::function<void()>)> post_task_;
  std::deque<Dialog> waiting_;
  // The dialog shown now, if any, and the window it is modal to.
  bool showing_ = false;
  cef_engine::BrowserId shown_browser_ = 0;
  OnClose shown_on_close_ = OnClose::kDismiss;
  bool shown_of_page_ = false;
  HWND shown_owner_ = nullptr;
  bool shown_dismissed_ = false;
  bool next_scheduled_ = false;
  // Each browser's gate, from its first SetClosing or its end.
  std::map<cef_engine::BrowserId, cef_internal::DialogGate> gates_;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_WINDOW_DIALOGS_H_
