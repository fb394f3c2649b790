// The C entry of the executable on hosts that are not Windows: it stands in
// for the Windows runtime's start-up code and calls the program's wWinMain.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32_shim/process.h"

int main(int argc, char** argv) {
  return win32_shim::RunWinMain(std::vector<std::string>(argv, argv + argc),
                                &wWinMain);
}
