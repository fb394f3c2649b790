// Parses the input as a command line, and quotes the input's pieces as
// arguments of one and parses that back.
//
// Input: any bytes. As a whole they are a command line; split at each NUL
// byte they are the arguments after the program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/windows_command_line.h"
#include "platform/cef/cef_base.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_string.h"
#include "platform/engines/scripted/scripted_engine.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr char kProgram[] = "C:\\Program Files\\varnholt\\varnholt.exe";

std::string ToLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Whether |argument| on its own names the switch |name| (lower case).
bool NamesSwitch(const std::string& argument, const std::string& name) {
  for (std::string_view prefix : {"--", "-", "/"}) {
    if (!argument.starts_with(prefix))
      continue;
    const std::string rest = ToLower(argument.substr(prefix.size()));
    if (rest.starts_with(name) &&
        (rest.size() == name.size() || rest[name.size()] == '=')) {
      return true;
    }
  }
  return false;
}

// Any text: a command line as the system could hand it over.
void CheckAnyLine(std::string_view bytes) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(CefString(bytes));
  const std::vector<std::string>& argv = command_line->argv();
  // Every switch comes from one whole argument of its own.
  for (const auto& [name, value] : command_line->GetSwitches()) {
    bool found = false;
    for (size_t i = 1; i < argv.size() && !found; ++i)
      found = NamesSwitch(argv[i], name);
    FUZZ_CHECK(found);
  }
}

// Arguments quoted one by one come back as they were, and only the
// arguments that are switches on their own count as switches.
void CheckQuotedArguments(std::string_view bytes) {
  std::vector<std::string> argv = {kProgram};
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos)
      end = bytes.size();
    // Text reaches the command line as UTF-16; ill-formed bytes are gone
    // by then.
    argv.push_back(CefString(bytes.substr(start, end - start)).ToString());
    start = end + 1;
  }

  std::u16string line;
  for (const std::string& arg : argv) {
    if (!line.empty())
      line.push_back(u' ');
    line += platform_base::QuoteArgument(CefString(arg).ToString16());
  }
  CefRefPtr<CefCommandLine> parsed = CefCommandLine::CreateCommandLine();
  parsed->InitFromString(CefString(line));
  FUZZ_CHECK(parsed->argv() == argv);

  CefRefPtr<CefCommandLine> expected = CefCommandLine::CreateCommandLine();
  expected->InitFromArgv(argv);
  FUZZ_CHECK(parsed->GetSwitches() == expected->GetSwitches());
  FUZZ_CHECK(parsed->GetArguments() == expected->GetArguments());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The framework's call record would otherwise grow with every input.
  scripted::ScriptedEngine::Get().Reset();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckAnyLine(bytes);
  CheckQuotedArguments(bytes);
  return 0;
}
