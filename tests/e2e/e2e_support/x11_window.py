#!/usr/bin/env python3
"""Looks at and closes top-level X11 windows the way a desktop would.

Used by the end-to-end tests, the benchmark, scripts/run.sh and the image's
window check, on a virtual display where no window manager runs: `close` sends the window the WM_DELETE_WINDOW
message that a window manager sends when the user clicks the close button.

  x11_window.py list                 one line per mapped top-level window:
                                     id, pid, x, y, width, height, name
  x11_window.py close WINDOW_ID      asks the window to close
  x11_window.py name WINDOW_ID       prints the window's caption (UTF-8)

The display is taken from $DISPLAY. Only the X11 client library is needed.
"""

import ctypes
import ctypes.util
import os
import sys

_lib = None


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
        ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


_CLIENT_MESSAGE = 33
_IS_VIEWABLE = 2
_ANY_PROPERTY_TYPE = 0


def _x11():
    global _lib
    if _lib is None:
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                    ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                   ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(_XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XQueryTree.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
            ctypes.POINTER(ctypes.c_uint)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XGetWindowAttributes.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong,
            ctypes.POINTER(_XWindowAttributes)]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
            ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_void_p)]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        _lib = lib
    return _lib


# A window that vanishes between the listing and a look at it raises
# BadWindow; Xlib's default handler would end this script.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                  ctypes.c_void_p)(lambda display, event: 0)


class Display:
    """A connection to the X server named by $DISPLAY (or |name|)."""

    def __init__(self, name=None):
        self._x = _x11()
        self._x.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, ctypes.c_void_p))
        display_name = (name or os.environ.get("DISPLAY", "")).encode()
        self._display = self._x.XOpenDisplay(display_name)
        if not self._display:
            raise OSError("cannot open X display %r" % display_name.decode())

    def close(self):
        if self._display:
            self._x.XCloseDisplay(self._display)
            self._display = None

    def __enter__(self):
        return self

    def __exit__(self, *unused):
        self.close()

    def _atom(self, name):
        return self._x.XInternAtom(self._display, name.encode(), 0)

    def _property(self, window, name):
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self._x.XGetWindowProperty(
            self._display, window, self._atom(name), 0, 1 << 20, 0,
            _ANY_PROPERTY_TYPE, ctypes.byref(actual_type),
            ctypes.byref(actual_format), ctypes.byref(count),
            ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data.value:
            return None, 0, 0
        size = {8: 1, 16: ctypes.sizeof(ctypes.c_short),
                32: ctypes.sizeof(ctypes.c_long)}.get(actual_format.value, 1)
        raw = ctypes.string_at(data.value, count.value * size)
        self._x.XFree(data)
        return raw, actual_format.value, count.value

    def name(self, window):
        """The window's caption, UTF-8 when the window gives one."""
        raw, _, _ = self._property(window, "_NET_WM_NAME")
        if raw is None:
            raw, _, _ = self._property(window, "WM_NAME")
            if raw is None:
                return None
            return raw.decode("latin-1")
        return raw.decode("utf-8", "replace")

    def pid(self, window):
        raw, fmt, count = self._property(window, "_NET_WM_PID")
        if raw is None or fmt != 32 or count < 1:
            return 0
        return ctypes.c_long.from_buffer_copy(raw[:ctypes.sizeof(
            ctypes.c_long)]).value

    def geometry(self, window):
        attributes = _XWindowAttributes()
        if not self._x.XGetWindowAttributes(self._display, window,
                                            ctypes.byref(attributes)):
            return None
        return (attributes.x, attributes.y, attributes.width,
                attributes.height, attributes.map_state == _IS_VIEWABLE)

    def top_level_windows(self):
        """Mapped children of the root that carry a caption, as dicts."""
        root = self._x.XDefaultRootWindow(self._display)
        root_return = ctypes.c_ulong()
        parent = ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self._x.XQueryTree(self._display, root,
                                  ctypes.byref(root_return),
                                  ctypes.byref(parent),
                                  ctypes.byref(children),
                                  ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            self._x.XFree(children)
        windows = []
        for window in ids:
            geometry = self.geometry(window)
            if not geometry or not geometry[4]:
                continue
            name = self.name(window)
            if name is None:
                continue
            x, y, width, height, _ = geometry
            windows.append({"id": window, "name": name, "pid": self.pid(window),
                            "x": x, "y": y, "width": width,
                            "height": height})
        return windows

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does for a click on
        the close button."""
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self._atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self._atom("WM_DELETE_WINDOW")
        event.xclient.data[1] = 0  # CurrentTime
        self._x.XSendEvent(self._display, window, 0, 0, ctypes.byref(event))
        self._x.XSync(self._display, 0)


def main(argv):
    if len(argv) < 2 or argv[1] not in ("list", "close", "name"):
        sys.stderr.write(__doc__)
        return 2
    with Display() as display:
        if argv[1] == "list":
            for w in display.top_level_windows():
                print("0x%x %d %d %d %d %d %s" % (
                    w["id"], w["pid"], w["x"], w["y"], w["width"],
                    w["height"], w["name"]))
            return 0
        if len(argv) != 3:
            sys.stderr.write(__doc__)
            return 2
        window = int(argv[2], 0)
        if argv[1] == "close":
            display.request_close(window)
        else:
            name = display.name(window)
            if name is None:
                return 1
            print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
