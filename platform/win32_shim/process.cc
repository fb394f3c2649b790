#include "platform/win32_shim/process.h"

#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/base/utf.h"
#include "platform/base/windows_command_line.h"

namespace {

struct ProcessState {
  std::mutex lock;
  bool have_arguments = false;
  std::vector<std::string> argv;
  // Every text GetCommandLineW has answered: Windows promises the pointer
  // for the life of the process, so none is ever freed.
  std::list<std::wstring> texts;
  const std::wstring* current = nullptr;
  win32_shim::WindowTextSink window_text_sink;
};

// Never destroyed, so that the texts outlive every static destructor too.
ProcessState& State() {
  static ProcessState* state = new ProcessState;
  return *state;
}

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

std::wstring BuildCommandLine(const std::vector<std::string>& argv) {
  std::u16string text;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::u16string arg = platform_base::Utf8ToUtf16(argv[i]);
    if (i == 0) {
      text = platform_base::QuoteProgramPath(arg);
    } else {
      text.push_back(u' ');
      text += platform_base::QuoteArgument(arg);
    }
  }
  return platform_base::Utf16ToWide(text);
}

// Where the arguments start in |text|: after the program path and the
// blanks that follow it, as the runtime computes lpCmdLine.
size_t ArgumentsOffset(std::wstring_view text) {
  size_t i = 0;
  if (!text.empty() && text[0] == L'"') {
    i = text.find(L'"', 1);
    i = i == std::wstring_view::npos ? text.size() : i + 1;
  } else {
    while (i < text.size() && !IsBlank(text[i]))
      ++i;
  }
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  return i;
}

// Without recorded arguments the process's own are those the kernel kept.
std::vector<std::string> ReadOwnArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)),
                        std::istreambuf_iterator<char>());
  std::vector<std::string> argv;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos)
      end = raw.size();
    argv.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return argv;
}

// Requires the state's lock.
void SetText(ProcessState& state, std::wstring text) {
  state.texts.push_back(std::move(text));
  state.current = &state.texts.back();
}

char g_module_image;

}  // namespace

namespace win32_shim {

void SetProcessArguments(const std::vector<std::string>& argv) {
  ProcessState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.argv = argv;
  state.have_arguments = true;
  SetText(state, BuildCommandLine(argv));
}

const std::vector<std::string>& GetProcessArguments() {
  ProcessState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.have_arguments) {
    state.argv = ReadOwnArguments();
    state.have_arguments = true;
  }
  return state.argv;
}

void SetCommandLineTextForTesting(const std::wstring& text) {
  ProcessState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  SetText(state, text);
}

int RunWinMain(const std::vector<std::string>& argv, WinMainFunction entry) {
  SetProcessArguments(argv);
  LPWSTR command_line = GetCommandLineW();
  command_line += ArgumentsOffset(command_line);
  return entry(GetModuleHandleW(nullptr), nullptr, command_line,
               SW_SHOWDEFAULT);
}

WindowTextSink SetWindowTextSink(WindowTextSink sink) {
  ProcessState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  return std::exchange(state.window_text_sink, std::move(sink));
}

}  // namespace win32_shim

LPWSTR GetCommandLineW() {
  ProcessState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.current) {
    if (!state.have_arguments) {
      state.argv = ReadOwnArguments();
      state.have_arguments = true;
    }
    SetText(state, BuildCommandLine(state.argv));
  }
  // Windows hands out a writable buffer; callers must not write to it, but
  // the type says they may, and the texts are ours to give.
  return const_cast<LPWSTR>(state.current->c_str());
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  win32_shim::WindowTextSink sink;
  {
    ProcessState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    sink = state.window_text_sink;
  }
  // The sink may call back in here, so it runs without the lock.
  if (!sink)
    return FALSE;
  return sink(hwnd, platform_base::WideToUtf16(text ? text : L"")) ? TRUE
                                                                   : FALSE;
}

HMODULE GetModuleHandleW(LPCWSTR module_name) {
  // Only the executable itself is known by handle; no other module is.
  if (module_name)
    return nullptr;
  return reinterpret_cast<HMODULE>(&g_module_image);
}
