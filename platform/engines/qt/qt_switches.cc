#include "platform/engines/qt/qt_switches.h"

#include <algorithm>
#include <set>

#include "platform/core/engine_switches.h"

namespace qt_engine {

namespace {

constexpr char kChromiumArgumentsFollow[] = "--webEngineArgs";

}  // namespace

std::vector<std::string> QtApplicationArguments(
    const std::vector<std::string>& argv,
    const std::string& program) {
  std::vector<std::string> arguments(
      argv.begin(),
      argv.empty() ? argv.end() : std::find(argv.begin() + 1, argv.end(), "--"));
  if (arguments.empty())
    arguments.push_back(program);
  // A marker the user wrote is the user's switch to Qt; Chromium gets the
  // switches once, after the engine's.
  static const std::set<std::string> kWithheld = {"webengineargs"};
  const std::vector<std::string> chromium =
      cef_internal::ChromiumSwitches(argv, kWithheld);
  if (!chromium.empty()) {
    arguments.push_back(kChromiumArgumentsFollow);
    arguments.insert(arguments.end(), chromium.begin(), chromium.end());
  }
  return arguments;
}

}  // namespace qt_engine
