// Process-wide pieces of the Qt engine: the helper processes and the checks
// made before the browser process starts Qt.

#ifndef PLATFORM_ENGINES_QT_QT_PROCESS_H_
#define PLATFORM_ENGINES_QT_QT_PROCESS_H_

#include <string>
#include <vector>

#include "platform/engines/qt/qt_rendering.h"

namespace qt_engine {

// Runs one of Chromium's helper processes (renderer, GPU, utility, zygote)
// in this process, as Qt's own helper executable would, and answers its exit
// code. |argv| is the helper's command line, program first, and |role| the
// value of its --type= as the framework read it. A role that cannot run
// here (see HelperRoleRefusal) ends at once: a one-line message on stderr
// and cef_internal::kHelperRefusedExitCode.
int RunHelperProcess(const std::vector<std::string>& argv,
                     const std::string& role);

// The command line Chromium gets for a helper of |role|: |argv| with
// --type=|role| as its last switch (before a lone "--"), so that Chromium,
// whose own reading of switches is stricter than the framework's, runs the
// role the framework decided on.
std::vector<std::string> ChromiumHelperArgv(std::vector<std::string> argv,
                                            const std::string& role);

// Why a helper of |role| cannot run in this process, or empty when it can;
// |program| is the path the process was started as. Chromium only knows a
// few roles and aborts (SIGTRAP) on any other; and a helper that the
// browser process did not start has nobody to talk to: it would abort or,
// as a zygote, wait for ever. Chromium hands every helper it starts its end of
// a socket to the browser, among the first descriptors (the zygote's at 3); a
// helper started by hand has none. |has_socket_at| answers whether a descriptor
// is an open socket.
std::string HelperRoleRefusal(const std::string& role,
                              const std::string& program,
                              bool (*has_socket_at)(int fd));

// Whether |fd| is an open socket of this process.
bool IsOpenSocket(int fd);

// The path of the running executable, which Chromium starts again for its
// helpers. Empty when it cannot be found.
std::string CurrentExecutablePath();

// Whether a window system can be reached. When not, |message| says why.
// A connection it opened stays open until CloseDisplayProbe().
bool CanReachDisplay(std::string* message);

// What the machine offers for OpenGL, without loading a GL library: its GPU
// devices and, over the connection CanReachDisplay left open, the X server's
// direct rendering.
GraphicsFacts ProbeGraphics();

// Decides how the views are drawn (DecideRendering over this process's
// environment and ProbeGraphics) and sets it up; called before Qt starts.
RenderingDecision ChooseRendering();

// Closes the connection CanReachDisplay left open; called once Qt has made
// its own.
void CloseDisplayProbe();

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_PROCESS_H_
