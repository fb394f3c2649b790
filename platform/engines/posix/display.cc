#include "platform/engines/posix/display.h"

#include <dlfcn.h>

#include <cstdlib>

namespace posix_engine {

namespace {

bool EnvironmentHas(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool CanReachDisplay(std::string* message, XConnection* keep) {
  if (!EnvironmentHas("DISPLAY")) {
    if (EnvironmentHas("WAYLAND_DISPLAY"))
      return true;
    *message =
        "no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Run it in a "
        "desktop session or under a virtual display (for example xvfb-run).";
    return false;
  }
  // The browsers abort when their X server cannot be reached; ask first,
  // through the same library their X11 code uses.
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb)
    return true;  // The browser will say what is missing.
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto has_error =
      reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool reached = true;
  if (connect && has_error && disconnect) {
    void* connection = connect(nullptr, nullptr);
    reached = connection && has_error(connection) == 0;
    if (reached && keep && !keep->connection) {
      keep->library = xcb;
      keep->connection = connection;
      keep->disconnect = disconnect;
      return true;
    }
    if (connection)
      disconnect(connection);
  }
  dlclose(xcb);
  if (!reached) {
    *message = std::string("cannot open the X display \"") +
               std::getenv("DISPLAY") +
               "\" (is the X server running, and may this user use it?).";
  }
  return reached;
}

void CloseXConnection(XConnection* connection) {
  if (!connection->connection)
    return;
  connection->disconnect(connection->connection);
  dlclose(connection->library);
  *connection = XConnection();
}

}  // namespace posix_engine
