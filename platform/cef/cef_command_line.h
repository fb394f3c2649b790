// CefCommandLine: a parsed command line in the form a Windows Chromium
// program takes it.

#ifndef PLATFORM_CEF_CEF_COMMAND_LINE_H_
#define PLATFORM_CEF_CEF_COMMAND_LINE_H_

#include <map>
#include <string>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"

// Rules: the text is split into arguments by Windows' rules (see
// platform/base/windows_command_line.h); the first argument is the program.
// Each later argument that starts with "--", "-" or "/" and has a name is a
// switch: "--name" or "--name=value" (the value runs to the end of the
// argument and may itself contain "="). Switch names are compared
// case-insensitively (kept in lower case). A lone "--" ends the switches:
// everything after it is a plain argument. A switch given twice keeps the
// last value.
//
// These are the framework's rules on every platform, as on Windows, and
// the only reading of switches behind the framework's own decisions (is the
// process a helper, of which role; is the sandbox off): the engine is
// handed those answers. Chromium on Linux takes only "--" and "-", with
// names as spelled, and also stops at a lone "--": whatever it takes for a
// switch, these rules take for the same one.
class CefCommandLine : public virtual CefBaseRefCounted {
 public:
  // A new, empty command line.
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  // The process's own command line as the framework parsed it at start-up.
  // Null before the framework has seen the process command line.
  static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  // Replaces the contents with |command_line| parsed as described above.
  void InitFromString(const CefString& command_line);
  // Replaces the contents with already split arguments, argv[0] the program.
  void InitFromArgv(const std::vector<std::string>& argv);

  bool IsValid() const { return true; }
  bool IsReadOnly() const { return read_only_; }
  // Clears everything.
  void Reset();

  CefString GetProgram() const;
  // Whether |name| was given, with or without a value.
  bool HasSwitch(const CefString& name) const;
  // The value of |name|; empty when absent or given without a value.
  CefString GetSwitchValue(const CefString& name) const;
  bool HasSwitches() const { return !switches_.empty(); }
  // Every switch, by lower-case name, with its value.
  std::map<std::string, std::string> GetSwitches() const { return switches_; }
  // The plain (non-switch) arguments, in order.
  std::vector<std::string> GetArguments() const { return arguments_; }
  bool HasArguments() const { return !arguments_.empty(); }
  // Every argument as split, program included.
  const std::vector<std::string>& argv() const { return argv_; }

  // Marks the object read-only; the framework does so for the global one.
  void SetReadOnly() { read_only_ = true; }

 protected:
  CefCommandLine() = default;
  ~CefCommandLine() override = default;

 private:
  bool read_only_ = false;
  std::vector<std::string> argv_;  // UTF-8
  std::map<std::string, std::string> switches_;
  std::vector<std::string> arguments_;
};

namespace cef_internal {

// Makes the global command line from the process's arguments. Called once by
// the framework at start-up; the result is read-only.
void SetGlobalCommandLine(const std::vector<std::string>& argv);
// Forgets the global command line, as the framework does at shutdown.
void ClearGlobalCommandLine();

}  // namespace cef_internal

#endif  // PLATFORM_CEF_CEF_COMMAND_LINE_H_
