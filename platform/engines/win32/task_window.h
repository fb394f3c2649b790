// The engine's task queue on Windows: tasks run from the message loop,
// through a message-only window of their own. Unlike a thread message, its
// messages are not lost while a modal loop (a window being moved, a
// dialog) pumps the queue.

#ifndef PLATFORM_ENGINES_WIN32_TASK_WINDOW_H_
#define PLATFORM_ENGINES_WIN32_TASK_WINDOW_H_

#include <windows.h>

#include <deque>
#include <functional>

namespace win32_engine {

class TaskWindow {
 public:
  TaskWindow() = default;
  TaskWindow(const TaskWindow&) = delete;
  TaskWindow& operator=(const TaskWindow&) = delete;
  ~TaskWindow();

  // Registers the window's class and makes the window; false when Windows
  // refuses either.
  bool Create(HINSTANCE instance);
  // Drops what is queued, destroys the window and unregisters its class.
  void Destroy();

  // Queues |task| after those already queued.
  void Post(std::function<void()> task);
  // Makes sure that a message to run the queued tasks is on its way, unless
  // the tasks are held.
  void Schedule();
  // Drops the queued tasks unrun.
  void Clear();
  // While held (the loop was told to quit), queued tasks wait for the next
  // loop; a round that runs stops before the next task.
  void set_held(bool held) { held_ = held; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam);
  // Runs the tasks queued so far: those they post wait for the next round,
  // so that window messages get their turn in between.
  void RunRound();

  HINSTANCE instance_ = nullptr;
  ATOM class_ = 0;
  HWND hwnd_ = nullptr;
  bool pending_ = false;
  bool held_ = false;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_TASK_WINDOW_H_
