// How the browser process draws its web views: through OpenGL on a GPU, or
// with Qt Quick's software scene graph. A decision made before Qt starts,
// from the environment and what the machine's graphics offer.
//
// Every Qt WebEngine view is a Qt Quick scene. On the default path each view
// gets an OpenGL surface of its own and Chromium composites on the GPU; where
// OpenGL is Mesa's software rasteriser (llvmpipe, softpipe, swrast), that is
// a software GL rasteriser per window, costing five to eight times what
// Chromium spends on a window in time and memory. Qt Quick's software scene
// graph draws the same views into plain images, and Qt WebEngine then runs
// Chromium with its GPU off (software compositing, no WebGL).

#ifndef PLATFORM_ENGINES_QT_QT_RENDERING_H_
#define PLATFORM_ENGINES_QT_QT_RENDERING_H_

#include <map>
#include <optional>
#include <string>

namespace qt_engine {

// What the machine offers for OpenGL, found without loading any GL library.
struct GraphicsFacts {
  // A GPU device this user may open: a DRI render node (/dev/dri/renderD*)
  // or NVIDIA's control device (/dev/nvidiactl).
  bool gpu_device = false;
  // Whether the X server Qt will use offers direct rendering to a GPU
  // (DRI3, DRI2, or NVIDIA's GLX, NV-GLX); unset when no X server was asked
  // (another window system, or none reached).
  std::optional<bool> x_direct_rendering;
};

struct RenderingDecision {
  enum class Path {
    // Qt's default: each view through OpenGL, Chromium on the GPU.
    kGpu,
    // Qt Quick's software scene graph, Chromium with its GPU off.
    kSoftware,
  };
  Path path = Path::kGpu;
  // The environment already names the path (QT_QUICK_BACKEND and the like):
  // it stands, and nothing is changed.
  bool set_by_user = false;
  // Why, in a few words.
  std::string reason;
};

// The environment variables the decision reads, by name; unset ones are
// missing.
using RenderingEnvironment = std::map<std::string, std::string>;

// The variables DecideRendering reads, from this process's environment.
RenderingEnvironment ReadRenderingEnvironment();

// Decides the path. The user's own setting wins (QT_QUICK_BACKEND or
// QMLSCENE_DEVICE name the scene graph, QSG_RHI_BACKEND a GPU interface);
// otherwise the software path wherever OpenGL would be a software rasteriser
// or missing: Mesa told to draw in software (LIBGL_ALWAYS_SOFTWARE,
// GALLIUM_DRIVER), no GL integration (QT_XCB_GL_INTEGRATION=none), a window
// system drawn in memory (QT_QPA_PLATFORM offscreen, minimal, vnc, linuxfb),
// no GPU device, or an X server without direct rendering or on another host.
RenderingDecision DecideRendering(const RenderingEnvironment& environment,
                                  const GraphicsFacts& facts);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_RENDERING_H_
