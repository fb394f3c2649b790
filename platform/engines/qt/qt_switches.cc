/*
 * Brings the program's switches to Chromium by one of two routes, chosen in PassSwitchesToChromium
 * by whether QTWEBENGINE_CHROMIUM_FLAGS is set. Unset, they follow a marker at the end of
 * QApplication's arguments; set, even to an empty value, they are appended to the variable and no
 * marker is added. Both routes take the switches from the same filter, SwitchesForChromium, and
 * both end in QtApplicationArguments.
 */
#include "platform/engines/qt/qt_switches.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/core/engine_switches.h"

namespace qt_engine {

namespace {

constexpr char kChromiumArgumentsFollow[] = "--webEngineArgs";
constexpr char kChromiumFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

std::vector<std::string> SwitchesForChromium(
    const std::vector<std::string>& argv) {
  // A marker the user wrote is the user's switch to Qt; Chromium gets the
  // switches once, after the engine's.
  static const std::set<std::string> kWithheld = {"webengineargs"};
  return cef_internal::ChromiumSwitches(argv, kWithheld);
}

}  // namespace

std::vector<std::string> QtApplicationArguments(
    const std::vector<std::string>& argv,
    const std::string& program,
    bool in_flags) {
  // The search starts after the program name, and an empty |argv| is kept away from begin() + 1.
  // {"app", "--x", "--", "y"} gives {"app", "--x"}.
  std::vector<std::string> arguments(
      argv.begin(), argv.empty()
                        ? argv.end()
                        : std::find(argv.begin() + 1, argv.end(), "--"));
  if (arguments.empty())
    arguments.push_back(program);
  const std::vector<std::string> chromium = SwitchesForChromium(argv);
  if (!chromium.empty() && !in_flags) {
    arguments.push_back(kChromiumArgumentsFollow);
    arguments.insert(arguments.end(), chromium.begin(), chromium.end());
  }
  return arguments;
}

std::string ChromiumFlagsWith(const std::string& flags,
                              const std::vector<std::string>& switches,
                              std::vector<std::string>* left_out) {
  std::string value = flags;
  for (const std::string& argument : switches) {
    if (argument.find('"') != std::string::npos) {
      if (left_out)
        left_out->push_back(argument);
      continue;
    }
    if (!value.empty())
      value += ' ';
    // Flags of --a with the switches --b and --c=d e become --a --b "--c=d e".
    if (argument.find(' ') != std::string::npos)
      value += '"' + argument + '"';
    else
      value += argument;
  }
  return value;
}

std::vector<std::string> PassSwitchesToChromium(
    const std::vector<std::string>& argv,
    const std::string& program) {
  const char* flags = std::getenv(kChromiumFlagsVariable);
  if (!flags)
    return QtApplicationArguments(argv, program);
  std::vector<std::string> left_out;
  const std::string value =
      ChromiumFlagsWith(flags, SwitchesForChromium(argv), &left_out);
  // |value| is a string of its own by now, since setenv may invalidate the pointer that getenv
  // gave.
  setenv(kChromiumFlagsVariable, value.c_str(), 1);
  for (const std::string& argument : left_out) {
    std::fprintf(stderr,
                 "%s: %.200s was not passed to Chromium: with %s set, "
                 "Chromium's switches go there, which takes no '\"'.\n",
                 program.c_str(), argument.c_str(), kChromiumFlagsVariable);
  }
  return QtApplicationArguments(argv, program, /*in_flags=*/true);
}

}  // namespace qt_engine
