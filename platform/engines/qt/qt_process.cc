#include "platform/engines/qt/qt_process.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/core/exit_codes.h"
#include "platform/engines/posix/display.h"

// Qt's helper executable is nothing but a call of this function, exported by
// the WebEngine library; it runs Chromium's ContentMain for the process type
// named on the command line.
namespace QtWebEngineCore {
int processMain(int argc, const char** argv);
}  // namespace QtWebEngineCore

// Chromium's sandboxed processes cannot open the time zone files, so the
// renderer asks the browser process for local time. Chromium's own
// executables route localtime() there by defining it in the executable;
// the WebEngine library exports the routing functions for this purpose, and
// Qt's helper executable defines these two in the same way. Outside a
// sandboxed process they fall through to the C library.
namespace sandbox {
struct tm* localtime_override(const time_t* timep);
struct tm* localtime_r_override(const time_t* timep, struct tm* result);
}  // namespace sandbox

extern "C" {

__attribute__((visibility("default"))) struct tm* localtime(
    const time_t* timep) noexcept {
  return sandbox::localtime_override(timep);
}

__attribute__((visibility("default"))) struct tm* localtime_r(
    const time_t* timep,
    struct tm* result) noexcept {
  return sandbox::localtime_r_override(timep, result);
}

}  // extern "C"

namespace qt_engine {

namespace {

// CanReachDisplay's connection and the library it came from, until
// CloseDisplayProbe.
posix_engine::XConnection g_probe;

bool EnvironmentHas(const char* name) {
  const char* set = std::getenv(name);
  return set && *set;
}

// What Qt printed with before DropNoOpenGLNotes was installed.
QtMessageHandler g_previous_message_handler = nullptr;

// Passes every message on but the two that say there is no OpenGL, which on
// the software path without a GL integration is the plan.
void DropNoOpenGLNotes(QtMsgType type,
                       const QMessageLogContext& context,
                       const QString& message) {
  const QString text = message.trimmed();
  if (type == QtWarningMsg &&
      (text == QLatin1String("QXcbIntegration: Cannot create platform OpenGL "
                             "context, neither GLX nor EGL are enabled") ||
       text == QLatin1String("No suitable graphics backend found"))) {
    return;
  }
  if (g_previous_message_handler) {
    g_previous_message_handler(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s\n",
               qPrintable(qFormatLogMessage(type, context, message)));
}

// Whether this user may open a GPU: a DRI render node, or NVIDIA's device
// (its driver draws without DRI).
bool HasGpuDevice() {
  if (DIR* dri = opendir("/dev/dri")) {
    bool found = false;
    while (dirent* entry = readdir(dri)) {
      if (std::strncmp(entry->d_name, "renderD", 7) != 0)
        continue;
      std::string path = std::string("/dev/dri/") + entry->d_name;
      if (access(path.c_str(), R_OK | W_OK) == 0) {
        found = true;
        break;
      }
    }
    closedir(dri);
    if (found)
      return true;
  }
  return access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

// The X protocol's QueryExtension reply, as libxcb hands it over.
struct QueryExtensionReply {
  uint8_t response_type;
  uint8_t pad0;
  uint16_t sequence;
  uint32_t length;
  uint8_t present;
  uint8_t major_opcode;
  uint8_t first_event;
  uint8_t first_error;
};

// Whether the probe's X server offers one of the extensions through which
// OpenGL reaches a GPU directly: Mesa's DRI3 and DRI2, NVIDIA's NV-GLX.
// The requests go out together: one round trip on the open connection.
bool XServerRendersDirectly() {
  using Query = unsigned int (*)(void*, uint16_t, const char*);
  using Reply = QueryExtensionReply* (*)(void*, unsigned int, void**);
  auto query =
      reinterpret_cast<Query>(dlsym(g_probe.library, "xcb_query_extension"));
  auto reply = reinterpret_cast<Reply>(
      dlsym(g_probe.library, "xcb_query_extension_reply"));
  if (!query || !reply)
    return true;  // Cannot tell: leave Qt's default.
  static const char* const kExtensions[] = {"DRI3", "DRI2", "NV-GLX"};
  unsigned int cookies[std::size(kExtensions)];
  for (size_t i = 0; i < std::size(kExtensions); ++i) {
    cookies[i] = query(g_probe.connection,
                       static_cast<uint16_t>(std::strlen(kExtensions[i])),
                       kExtensions[i]);
  }
  bool present = false;
  for (unsigned int cookie : cookies) {
    QueryExtensionReply* answer = reply(g_probe.connection, cookie, nullptr);
    if (answer) {
      present = present || answer->present;
      std::free(answer);
    }
  }
  return present;
}

}  // namespace

std::string HelperRoleRefusal(const std::string& role,
                              const std::string& program,
                              bool (*has_socket_at)(int fd)) {
  std::string name = program.substr(program.rfind('/') + 1);
  if (name.empty())
    name = "varnholt";
  // The roles Chromium's process entry runs; the browser process starts
  // only these with this executable.
  static const char* const kRoles[] = {"renderer", "gpu-process", "utility",
                                       "zygote", "ppapi"};
  bool known = false;
  for (const char* known_role : kRoles)
    known = known || role == known_role;
  if (!known) {
    return name + ": \"--type=" + role +
           "\" is not a role of this program, and its helper processes are "
           "started by the program itself: start " +
           name + " without --type.";
  }
  // A zygote reads its orders from descriptor 3; the other helpers find
  // their channel to the browser among the next few.
  bool connected = false;
  if (role == "zygote") {
    connected = has_socket_at(3);
  } else {
    for (int fd = 3; fd < 32 && !connected; ++fd)
      connected = has_socket_at(fd);
  }
  if (!connected) {
    return name + ": \"--type=" + role +
           "\" is a helper role that the running browser process starts for "
           "itself; started by hand it has no browser to serve: start " +
           name + " without --type.";
  }
  return std::string();
}

bool IsOpenSocket(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

std::vector<std::string> ChromiumHelperArgv(std::vector<std::string> argv,
                                            const std::string& role) {
  if (argv.empty())
    argv.push_back("varnholt");
  // Chromium too takes the last value of a switch it sees twice.
  auto end_of_switches = std::find(argv.begin() + 1, argv.end(), "--");
  argv.insert(end_of_switches, "--type=" + role);
  return argv;
}

int RunHelperProcess(const std::vector<std::string>& argv,
                     const std::string& role) {
  std::string refusal = HelperRoleRefusal(
      role, argv.empty() ? std::string() : argv[0], &IsOpenSocket);
  if (!refusal.empty()) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return cef_internal::kHelperRefusedExitCode;
  }
  const std::vector<std::string> chromium_arguments =
      ChromiumHelperArgv(argv, role);
  std::vector<const char*> chromium_argv;
  for (const std::string& argument : chromium_arguments)
    chromium_argv.push_back(argument.c_str());
  chromium_argv.push_back(nullptr);

  // Qt's helper executable gives its helpers a core application (WebEngine
  // asks it for paths and the application name). Qt may reorder the vector
  // it is given, so it gets a copy of its own.
  std::vector<std::string> qt_arguments(argv);
  std::vector<char*> qt_argv;
  for (std::string& argument : qt_arguments)
    qt_argv.push_back(argument.data());
  qt_argv.push_back(nullptr);
  int qt_argc = static_cast<int>(qt_arguments.size());
  QCoreApplication application(qt_argc, qt_argv.data());

  return QtWebEngineCore::processMain(
      static_cast<int>(chromium_arguments.size()), chromium_argv.data());
}

std::string CurrentExecutablePath() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0)
    return std::string();
  return std::string(path, static_cast<size_t>(length));
}

bool CanReachDisplay(std::string* message) {
  // The user chose a platform plugin (offscreen, wayland, ...): trust it.
  if (EnvironmentHas("QT_QPA_PLATFORM"))
    return true;
  // An X server whose last client leaves resets itself (Xvfb as xvfb-run
  // starts it does), and Qt's connection would wait for the reset, a few
  // hundred milliseconds: the probe's stays until Qt's is made.
  return posix_engine::CanReachDisplay(message, &g_probe);
}

GraphicsFacts ProbeGraphics() {
  GraphicsFacts facts;
  facts.gpu_device = HasGpuDevice();
  // Only an X server Qt will use (the probe's) is asked.
  if (facts.gpu_device && g_probe.connection)
    facts.x_direct_rendering = XServerRendersDirectly();
  return facts;
}

RenderingDecision ChooseRendering() {
  RenderingDecision decision =
      DecideRendering(ReadRenderingEnvironment(), ProbeGraphics());
  if (decision.path != RenderingDecision::Path::kSoftware)
    return decision;
  // Set in the environment, where Qt Quick reads it and the helper
  // processes inherit it: every process of the tree draws the same way.
  if (!decision.set_by_user)
    setenv("QT_QUICK_BACKEND", "software", 1);
  // Qt WebEngine 6.4 makes an OpenGL context at start-up whatever the path;
  // on X11 that loads Mesa's rasteriser with LLVM (about 55 MiB resident,
  // and start-up time) for nothing. Without a GL integration there is no
  // context to make; Qt and WebEngine say so once each, which is expected
  // here and not passed on.
  if (!EnvironmentHas("QT_XCB_GL_INTEGRATION")) {
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    g_previous_message_handler = qInstallMessageHandler(&DropNoOpenGLNotes);
  }
  return decision;
}

void CloseDisplayProbe() {
  posix_engine::CloseXConnection(&g_probe);
}

}  // namespace qt_engine
