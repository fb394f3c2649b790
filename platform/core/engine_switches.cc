#include "platform/core/engine_switches.h"

#include <cctype>

namespace cef_internal {

std::vector<std::string> ChromiumSwitches(
    const std::vector<std::string>& argv,
    const std::set<std::string>& withheld) {
  // Chromium would take a second --url or --type for its own and open a
  // page of its own or become a helper.
  static const std::set<std::string> kFrameworks = {
      "url", "use-views", "enable-chrome-runtime", "type"};
  std::vector<std::string> passed;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& argument = argv[i];
    if (argument == "--")
      break;
    // Addresses and other words would open as pages of their own.
    if (argument.size() < 2 || argument[0] != '-')
      continue;
    const size_t dashes = argument.compare(0, 2, "--") == 0 ? 2 : 1;
    std::string name = argument.substr(dashes, argument.find('=') - dashes);
    for (char& c : name)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.empty() || kFrameworks.count(name) || withheld.count(name))
      continue;
    passed.push_back(argument);
  }
  return passed;
}

}  // namespace cef_internal
