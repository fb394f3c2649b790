// Which switches of the program's command line go on to Chromium, for the
// engines that start it: what the framework reads itself stays with it.

#ifndef PLATFORM_CORE_ENGINE_SWITCHES_H_
#define PLATFORM_CORE_ENGINE_SWITCHES_H_

#include <set>
#include <string>
#include <vector>

namespace cef_internal {

// The switches of |argv| (the program's command line, program first) that
// go on to Chromium, as they were written: every "--name[=value]" or
// "-name[=value]" before a lone "--", but the framework's own (url,
// use-views, enable-chrome-runtime, type) and those in |withheld| (names in
// lower case, compared in any case). "/name", which only the framework
// reads, and words that are no switch are left out.
std::vector<std::string> ChromiumSwitches(
    const std::vector<std::string>& argv,
    const std::set<std::string>& withheld);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_ENGINE_SWITCHES_H_
