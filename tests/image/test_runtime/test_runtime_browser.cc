// The browser process of the test runtime (test_runtime.cc): it holds a
// file in the user data folder, as the real runtime's browser process holds
// its profile, and ends once the program has released every object of the
// runtime, or when the program ends without having done so.
//
//   test_runtime_browser.exe EVENT_NAME PROGRAM_PID LOCK_FILE

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void Log(const char* line) {
  wchar_t path[4096];
  const DWORD length =
      GetEnvironmentVariableW(L"VARNHOLT_TEST_RUNTIME_LOG", path, 4096);
  if (length == 0 || length >= 4096)
    return;
  HANDLE file =
      CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;
  const std::string text = std::string(line) + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4)
    return 2;
  HANDLE released = OpenEventW(SYNCHRONIZE, FALSE, argv[1]);
  HANDLE program =
      OpenProcess(SYNCHRONIZE, FALSE,
                  static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  // Held, and not to be deleted, while this process runs.
  HANDLE lock = CreateFileW(argv[3], GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!released || !program || lock == INVALID_HANDLE_VALUE) {
    Log("browser process: could not start");
    return 1;
  }
  Log("browser process: started");
  HANDLE handles[] = {released, program};
  switch (WaitForMultipleObjects(2, handles, FALSE, 300000)) {
    case WAIT_OBJECT_0:
      Log("browser process: ends, the program released everything");
      break;
    case WAIT_OBJECT_0 + 1:
      Log("browser process: ends, the program exited holding objects");
      break;
    default:
      Log("browser process: ends, waited too long");
      break;
  }
  CloseHandle(lock);
  return 0;
}
