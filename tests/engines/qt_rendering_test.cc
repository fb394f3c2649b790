// How the Qt engine draws its views, from the environment and what the
// machine's graphics offer.

#include "platform/engines/qt/qt_rendering.h"

#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using qt_engine::DecideRendering;
using qt_engine::GraphicsFacts;
using qt_engine::RenderingDecision;
using qt_engine::RenderingEnvironment;
using Path = RenderingDecision::Path;

// A desktop with a GPU: a render node and an X server with DRI3.
const GraphicsFacts kGpuOnX{true, true};
// A render node, and an X server without direct rendering (Xvfb, Xvnc).
const GraphicsFacts kGpuUnderXvfb{true, false};
// No GPU device at all (the X server is not asked then).
const GraphicsFacts kNoGpu{false, std::nullopt};
// A GPU and a window system other than X (Wayland).
const GraphicsFacts kGpuNotX{true, std::nullopt};

struct RenderingCase {
  const char* name;
  RenderingEnvironment environment;
  GraphicsFacts facts;
  Path path;
  bool set_by_user;
  // A word the reason names.
  std::string reason;
};

class RenderingDecisionTest : public testing::TestWithParam<RenderingCase> {};

TEST_P(RenderingDecisionTest, Decides) {
  const RenderingCase& row = GetParam();
  const RenderingDecision decision =
      DecideRendering(row.environment, row.facts);
  EXPECT_EQ(decision.path, row.path) << decision.reason;
  EXPECT_EQ(decision.set_by_user, row.set_by_user) << decision.reason;
  EXPECT_NE(decision.reason.find(row.reason), std::string::npos)
      << decision.reason;
}

const RenderingCase kRenderingCases[] = {
    // What the machine offers.
    {"GpuDesktop", {{"DISPLAY", ":0"}}, kGpuOnX, Path::kGpu, false, "GPU"},
    {"NoGpuDevice",
     {{"DISPLAY", ":0"}},
     kNoGpu,
     Path::kSoftware,
     false,
     "no GPU device"},
    {"XvfbOnGpuMachine",
     {{"DISPLAY", ":99"}},
     kGpuUnderXvfb,
     Path::kSoftware,
     false,
     "no direct rendering"},
    {"WaylandWithGpu",
     {{"WAYLAND_DISPLAY", "wayland-0"}},
     kGpuNotX,
     Path::kGpu,
     false,
     "GPU"},
    {"WaylandWithoutGpu",
     {{"WAYLAND_DISPLAY", "wayland-0"}},
     kNoGpu,
     Path::kSoftware,
     false,
     "no GPU device"},
    // An X server on another host, or over TCP (ssh -X), cannot hand the
    // GPU over; a local socket can.
    {"RemoteDisplay",
     {{"DISPLAY", "build-host:0"}},
     kGpuOnX,
     Path::kSoftware,
     false,
     "remote X display"},
    {"ForwardedDisplay",
     {{"DISPLAY", "localhost:10.0"}},
     kGpuOnX,
     Path::kSoftware,
     false,
     "remote X display"},
    {"UnixDisplay",
     {{"DISPLAY", "unix:0.0"}},
     kGpuOnX,
     Path::kGpu,
     false,
     "GPU"},
    {"SocketPathDisplay",
     {{"DISPLAY", "/private/tmp/launch-x/org.xquartz:0"}},
     kGpuOnX,
     Path::kGpu,
     false,
     "GPU"},

    // Mesa or Qt told to go without a GPU.
    {"MesaSoftware",
     {{"LIBGL_ALWAYS_SOFTWARE", "1"}},
     kGpuOnX,
     Path::kSoftware,
     false,
     "LIBGL_ALWAYS_SOFTWARE"},
    {"MesaSoftwareWord",
     {{"LIBGL_ALWAYS_SOFTWARE", "True"}},
     kGpuOnX,
     Path::kSoftware,
     false,
     "LIBGL_ALWAYS_SOFTWARE"},
    {"MesaSoftwareOff",
     {{"LIBGL_ALWAYS_SOFTWARE", "0"}},
     kGpuOnX,
     Path::kGpu,
     false,
     "GPU"},
    {"GalliumLlvmpipe",
     {{"GALLIUM_DRIVER", "llvmpipe"}},
     kGpuOnX,
     Path::kSoftware,
     false,
     "llvmpipe"},
    {"GalliumHardware",
     {{"GALLIUM_DRIVER", "radeonsi"}},
     kGpuOnX,
     Path::kGpu,
     false,
     "GPU"},
    {"NoGlIntegration",
     {{"QT_XCB_GL_INTEGRATION", "none"}},
     kGpuOnX,
     Path::kSoftware,
     false,
     "no OpenGL"},
    {"Offscreen",
     {{"QT_QPA_PLATFORM", "offscreen"}},
     kGpuNotX,
     Path::kSoftware,
     false,
     "offscreen"},
    {"VncWithOptions",
     {{"QT_QPA_PLATFORM", "vnc:size=800x600"}},
     kGpuNotX,
     Path::kSoftware,
     false,
     "vnc"},
    {"PlatformList",
     {{"QT_QPA_PLATFORM", "wayland;xcb"}},
     kGpuNotX,
     Path::kGpu,
     false,
     "GPU"},

    // The user's own choice stands, on any machine.
    {"UserSoftware",
     {{"QT_QUICK_BACKEND", "software"}},
     kGpuOnX,
     Path::kSoftware,
     true,
     "QT_QUICK_BACKEND=software"},
    {"UserGpuOnXvfb",
     {{"QT_QUICK_BACKEND", "rhi"}},
     kNoGpu,
     Path::kGpu,
     true,
     "QT_QUICK_BACKEND=rhi"},
    {"UserGpuOverMesa",
     {{"QT_QUICK_BACKEND", "rhi"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
     kGpuOnX,
     Path::kGpu,
     true,
     "QT_QUICK_BACKEND=rhi"},
    {"LegacyVariable",
     {{"QMLSCENE_DEVICE", "software"}},
     kGpuOnX,
     Path::kSoftware,
     true,
     "QMLSCENE_DEVICE"},
    // Qt Quick reads the older name first.
    {"LegacyVariableFirst",
     {{"QMLSCENE_DEVICE", "software"}, {"QT_QUICK_BACKEND", "rhi"}},
     kNoGpu,
     Path::kSoftware,
     true,
     "QMLSCENE_DEVICE"},
    {"RhiInterface",
     {{"QSG_RHI_BACKEND", "vulkan"}},
     kNoGpu,
     Path::kGpu,
     true,
     "QSG_RHI_BACKEND=vulkan"},
    // Set but empty is unset, as Qt reads it.
    {"EmptyUserVariable",
     {{"QT_QUICK_BACKEND", ""}},
     kNoGpu,
     Path::kSoftware,
     false,
     "no GPU device"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         RenderingDecisionTest,
                         testing::ValuesIn(kRenderingCases),
                         test_support::RowName());

}  // namespace
