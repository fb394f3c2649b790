// The command line that Qt and, through it, Chromium get in the browser
// process.

#ifndef PLATFORM_ENGINES_QT_QT_SWITCHES_H_
#define PLATFORM_ENGINES_QT_QT_SWITCHES_H_

#include <string>
#include <vector>

namespace qt_engine {

// The arguments QApplication is made with, from the program's command line
// |argv| (|program| when it is empty). Qt reads its own options from all
// of them, but hands Chromium only what follows "--webEngineArgs": the
// switches that go to Chromium (cef_internal::ChromiumSwitches) follow one
// at the end. Nothing after a lone "--" reaches either: Qt would pass it on
// to Chromium, --no-sandbox among it.
std::vector<std::string> QtApplicationArguments(
    const std::vector<std::string>& argv,
    const std::string& program);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_SWITCHES_H_
