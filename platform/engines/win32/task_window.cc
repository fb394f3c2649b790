/*
 * Queued closures are run from the message loop. Post appends a task and Schedule keeps one
 * wake-up message outstanding, with pending_ recording it. The window procedure turns that message
 * into RunRound, which runs the tasks present when the round began and then schedules another
 * round if some remain. Holding blocks new messages and also stops a round between two tasks.
 */
#include "platform/engines/win32/task_window.h"

#include <utility>

namespace win32_engine {

namespace {

constexpr wchar_t kTaskWindowClass[] = L"VarnholtTasks";
constexpr UINT kRunTasksMessage = WM_APP + 1;

}  // namespace

TaskWindow::~TaskWindow() {
  Destroy();
}

bool TaskWindow::Create(HINSTANCE instance) {
  instance_ = instance;
  WNDCLASSEXW task_class = {};
  task_class.cbSize = sizeof(task_class);
  task_class.lpfnWndProc = &TaskWindow::WindowProc;
  task_class.hInstance = instance_;
  task_class.lpszClassName = kTaskWindowClass;
  class_ = RegisterClassExW(&task_class);
  if (!class_)
    return false;
  hwnd_ = CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                          nullptr, instance_, nullptr);
  if (!hwnd_)
    return false;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

void TaskWindow::Destroy() {
  tasks_.clear();
  pending_ = false;
  // The window goes before its class, since Windows refuses to unregister a class that still has a
  // window.
  if (hwnd_) {
    ::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  if (class_) {
    UnregisterClassW(kTaskWindowClass, instance_);
    class_ = 0;
  }
}

void TaskWindow::Post(std::function<void()> task) {
  tasks_.push_back(std::move(task));
  Schedule();
}

void TaskWindow::Schedule() {
  if (pending_ || tasks_.empty() || !hwnd_ || held_)
    return;
  // A full queue refuses the message; the loop tries again after the next
  // message it dispatches.
  pending_ = PostMessageW(hwnd_, kRunTasksMessage, 0, 0) != FALSE;
}

void TaskWindow::Clear() {
  tasks_.clear();
}

void TaskWindow::RunRound() {
  // Cleared before the tasks run, so that a task that posts can get a fresh message on its way.
  pending_ = false;
  // The count is fixed up front: with two tasks queued, a third posted by the first waits for the
  // next round. The emptiness test covers a task that calls Clear.
  for (size_t count = tasks_.size(); count > 0 && !tasks_.empty(); --count) {
    // The rest stay queued with no message pending. Releasing the hold posts none either, so a
    // later Schedule or Post has to restart the queue.
    if (held_)
      return;
    // Taken off the queue before it runs, because the task itself may post, clear or destroy and
    // so change the deque.
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    task();
  }
  Schedule();
}

// static
LRESULT CALLBACK TaskWindow::WindowProc(HWND hwnd,
                                        UINT message,
                                        WPARAM wparam,
                                        LPARAM lparam) {
  if (message == kRunTasksMessage) {
    auto* tasks =
        reinterpret_cast<TaskWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (tasks)
      tasks->RunRound();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace win32_engine
