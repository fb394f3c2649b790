#include "platform/cef/cef_command_line.h"

#include <mutex>
#include <string_view>

#include "platform/base/call_record.h"
#include "platform/base/utf.h"
#include "platform/base/windows_command_line.h"

namespace {

class CommandLineImpl final : public cef_internal::RefCounted<CefCommandLine> {
};

bool IsWhitespace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' ||
         c == u'\f';
}

// Changes only the bytes A to Z, so the result does not depend on the locale, and multi-byte UTF-8
// sequences pass through whole because their bytes are all 0x80 or above.
std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// "--" is tested before "-", since "--name" also starts with "-" and would otherwise yield the
// name "-name". 0 means a plain argument.
size_t SwitchPrefixLength(const std::string& arg) {
  if (arg.starts_with("--"))
    return 2;
  if (arg.starts_with("-") || arg.starts_with("/"))
    return 1;
  return 0;
}

std::mutex& GlobalLock() {
  static std::mutex lock;
  return lock;
}

CefRefPtr<CefCommandLine>& GlobalCommandLine() {
  static CefRefPtr<CefCommandLine> global;
  return global;
}

}  // namespace

// static
CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  RECORD_API_CALL("CreateCommandLine");
  return new CommandLineImpl();
}

// static
CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  RECORD_API_CALL("GetGlobalCommandLine");
  std::lock_guard<std::mutex> hold(GlobalLock());
  return GlobalCommandLine();
}

void CefCommandLine::InitFromString(const CefString& command_line) {
  RECORD_API_CALL("InitFromString", {command_line.ToString()});
  if (read_only_)
    return;
  // Surrounding whitespace, a trailing newline say, is no part of any
  // argument; trimmed, leading blanks cannot leave the program path empty.
  std::u16string_view text = command_line.ToString16();
  while (!text.empty() && IsWhitespace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsWhitespace(text.back()))
    text.remove_suffix(1);
  std::vector<std::string> argv;
  for (const std::u16string& arg : platform_base::SplitCommandLine(text))
    argv.push_back(platform_base::Utf16ToUtf8(arg));
  InitFromArgv(argv);
}

void CefCommandLine::InitFromArgv(const std::vector<std::string>& argv) {
  if (read_only_)
    return;
  Reset();
  argv_ = argv;
  bool parse_switches = true;
  // Starts at 1 because argv[0] is the program; an empty list gives no turns.
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (parse_switches && arg == "--") {
      parse_switches = false;
      continue;
    }
    // After a lone "--" the prefix counts as 0, so even "--x" lands among the plain arguments.
    const size_t prefix = parse_switches ? SwitchPrefixLength(arg) : 0;
    if (prefix > 0) {
      // Finds the first "=" only. "--Proxy=a=b" has it at index 7, so the name is the 5 characters
      // from index 2, stored as "proxy", and the value is "a=b".
      const size_t equals = arg.find('=', prefix);
      std::string name =
          arg.substr(prefix, equals == std::string::npos ? std::string::npos
                                                         : equals - prefix);
      // "-", "/" and "--=x" name nothing: they stay plain arguments.
      if (!name.empty()) {
        switches_[ToLowerAscii(std::move(name))] = equals == std::string::npos
                                                       ? std::string()
                                                       : arg.substr(equals + 1);
        continue;
      }
    }
    arguments_.push_back(arg);
  }
}

void CefCommandLine::Reset() {
  if (read_only_)
    return;
  argv_.clear();
  switches_.clear();
  arguments_.clear();
}

CefString CefCommandLine::GetProgram() const {
  return argv_.empty() ? CefString() : CefString(argv_.front());
}

bool CefCommandLine::HasSwitch(const CefString& name) const {
  const std::string utf8 = name.ToString();
  RECORD_API_CALL("HasSwitch", {utf8});
  return switches_.contains(ToLowerAscii(utf8));
}

CefString CefCommandLine::GetSwitchValue(const CefString& name) const {
  const std::string utf8 = name.ToString();
  RECORD_API_CALL("GetSwitchValue", {utf8});
  auto it = switches_.find(ToLowerAscii(utf8));
  return it == switches_.end() ? CefString() : CefString(it->second);
}

namespace cef_internal {

void SetGlobalCommandLine(const std::vector<std::string>& argv) {
  CefRefPtr<CefCommandLine> command_line = new CommandLineImpl();
  command_line->InitFromArgv(argv);
  command_line->SetReadOnly();
  std::lock_guard<std::mutex> hold(GlobalLock());
  GlobalCommandLine() = command_line;
}

void ClearGlobalCommandLine() {
  std::lock_guard<std::mutex> hold(GlobalLock());
  // Drops only this reference; a caller that fetched the object earlier still holds its own.
  GlobalCommandLine() = nullptr;
}

}  // namespace cef_internal
