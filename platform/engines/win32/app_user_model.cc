#include "platform/engines/win32/app_user_model.h"

#include <windows.h>

namespace win32_engine {

void SetProcessAppUserModelId() {
  // Found at run time: the image starts on Windows versions before the
  // call existed, and links nothing of shell32 for it.
  HMODULE shell =
      LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!shell)
    return;
  using SetIdFunction = HRESULT(WINAPI*)(PCWSTR);
  auto set_id = reinterpret_cast<SetIdFunction>(reinterpret_cast<void*>(
      GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
  if (set_id)
    set_id(kAppUserModelId);
  // shell32 stays loaded: the windows of the process use it anyway.
}

}  // namespace win32_engine
