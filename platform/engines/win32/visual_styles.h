// The look of the engine's own controls and dialogs (the message and Reload
// button of a window without a page, the page's dialogs, the save dialog):
// those of Common Controls 6, which follow the system's visual style. The
// image carries no manifest that would ask for them, so an activation
// context asks instead, made at run time and active on the UI thread while
// the engine runs.

#ifndef PLATFORM_ENGINES_WIN32_VISUAL_STYLES_H_
#define PLATFORM_ENGINES_WIN32_VISUAL_STYLES_H_

#include <windows.h>

namespace win32_engine {

class VisualStyles {
 public:
  VisualStyles() = default;
  VisualStyles(const VisualStyles&) = delete;
  VisualStyles& operator=(const VisualStyles&) = delete;
  ~VisualStyles();

  // Makes the activation context and activates it on the calling thread;
  // windows and dialogs made on it from then on have the visual styles.
  // Answers whether it did (without, controls keep the classic look).
  bool Activate();
  // Deactivates and releases it; on the thread that activated it.
  void Deactivate();

 private:
  HANDLE context_ = INVALID_HANDLE_VALUE;
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_VISUAL_STYLES_H_
