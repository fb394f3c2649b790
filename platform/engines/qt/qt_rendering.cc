#include "platform/engines/qt/qt_rendering.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace qt_engine {

namespace {

using Path = RenderingDecision::Path;

// Every variable the decision reads.
const char* const kVariables[] = {
    "QT_QUICK_BACKEND",      "QMLSCENE_DEVICE", "QSG_RHI_BACKEND",
    "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER",  "QT_XCB_GL_INTEGRATION",
    "QT_QPA_PLATFORM",       "DISPLAY",
};

// The value of |name|, or empty when it is unset.
std::string Get(const RenderingEnvironment& environment, const char* name) {
  auto it = environment.find(name);
  return it == environment.end() ? std::string() : it->second;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return text;
}

// Mesa reads its switches as booleans this way (1, true, y, yes).
bool MesaTrue(const std::string& value) {
  const std::string v = Lower(value);
  return v == "1" || v == "true" || v == "y" || v == "yes";
}

// The platform Qt tries first: QT_QPA_PLATFORM may list several (separated
// by ';') and give options after a colon.
std::string FirstPlatform(const std::string& value) {
  std::string first = value.substr(0, value.find(';'));
  return Lower(first.substr(0, first.find(':')));
}

// Whether an X display name ([host]:number[.screen]) names a server on
// another host, or one reached over TCP, where the GPU cannot be used
// directly. A path (XQuartz's launchd socket) or "unix" is local.
bool IsRemoteDisplay(const std::string& display) {
  if (display.empty() || display[0] == '/')
    return false;
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos)
    return false;
  const std::string host = display.substr(0, colon);
  return !host.empty() && host != "unix";
}

RenderingDecision Software(std::string reason) {
  return RenderingDecision{Path::kSoftware, false, std::move(reason)};
}

}  // namespace

RenderingEnvironment ReadRenderingEnvironment() {
  RenderingEnvironment environment;
  for (const char* name : kVariables) {
    if (const char* value = std::getenv(name))
      environment[name] = value;
  }
  return environment;
}

RenderingDecision DecideRendering(const RenderingEnvironment& environment,
                                  const GraphicsFacts& facts) {
  // Qt Quick reads QMLSCENE_DEVICE before QT_QUICK_BACKEND.
  for (const char* name : {"QMLSCENE_DEVICE", "QT_QUICK_BACKEND"}) {
    const std::string value = Get(environment, name);
    if (value.empty())
      continue;
    return RenderingDecision{value == "software" ? Path::kSoftware : Path::kGpu,
                             true, std::string(name) + "=" + value};
  }
  const std::string rhi = Get(environment, "QSG_RHI_BACKEND");
  if (!rhi.empty())
    return RenderingDecision{Path::kGpu, true, "QSG_RHI_BACKEND=" + rhi};

  if (MesaTrue(Get(environment, "LIBGL_ALWAYS_SOFTWARE")))
    return Software("LIBGL_ALWAYS_SOFTWARE: Mesa draws OpenGL in software");
  const std::string gallium = Lower(Get(environment, "GALLIUM_DRIVER"));
  if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr")
    return Software("GALLIUM_DRIVER=" + gallium + ": a software rasteriser");
  if (Lower(Get(environment, "QT_XCB_GL_INTEGRATION")) == "none")
    return Software("QT_XCB_GL_INTEGRATION=none: no OpenGL");
  const std::string platform =
      FirstPlatform(Get(environment, "QT_QPA_PLATFORM"));
  if (platform == "offscreen" || platform == "minimal" || platform == "vnc" ||
      platform == "linuxfb") {
    return Software("QT_QPA_PLATFORM=" + platform + " draws in memory");
  }
  if (!facts.gpu_device)
    return Software("no GPU device: OpenGL would be a software rasteriser");
  if (facts.x_direct_rendering.has_value()) {
    if (IsRemoteDisplay(Get(environment, "DISPLAY")))
      return Software("a remote X display: no direct rendering");
    if (!*facts.x_direct_rendering) {
      return Software(
          "the X server offers no direct rendering: OpenGL would be a "
          "software rasteriser");
    }
  }
  return RenderingDecision{Path::kGpu, false, "a GPU device"};
}

}  // namespace qt_engine
