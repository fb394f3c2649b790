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
// at the end, unless |in_flags| says they go in QTWEBENGINE_CHROMIUM_FLAGS
// instead. Nothing after a lone "--" reaches either: Qt would pass it on to
// Chromium, --no-sandbox among it.
std::vector<std::string> QtApplicationArguments(
    const std::vector<std::string>& argv,
    const std::string& program,
    bool in_flags = false);

// Qt reads Chromium's switches from QTWEBENGINE_CHROMIUM_FLAGS alone when
// the variable is set, splitting it at spaces and taking a part in double
// quotes whole, without escapes. The variable's value with |switches| after
// the user's own |flags|; a switch that holds a double quote cannot be
// written there and is left out, named in |left_out|.
std::string ChromiumFlagsWith(const std::string& flags,
                              const std::vector<std::string>& switches,
                              std::vector<std::string>* left_out);

// Hands the program's switches to Chromium where Qt reads them (either of
// the above, saying on stderr which switch could not go) and answers the
// arguments for QApplication. Called once, before QApplication is made.
std::vector<std::string> PassSwitchesToChromium(
    const std::vector<std::string>& argv,
    const std::string& program);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_SWITCHES_H_
