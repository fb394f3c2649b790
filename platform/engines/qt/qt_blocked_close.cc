#include "platform/engines/qt/qt_blocked_close.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qt_engine {

namespace {

// The atom |name| of the X server behind |connection|. XCB is reached
// where Qt's X11 support loaded it: the program does not depend on it where
// it runs without X11.
uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
  void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!library)
    return XCB_ATOM_NONE;
  auto intern = reinterpret_cast<decltype(&xcb_intern_atom)>(
      dlsym(library, "xcb_intern_atom"));
  auto reply_of = reinterpret_cast<decltype(&xcb_intern_atom_reply)>(
      dlsym(library, "xcb_intern_atom_reply"));
  uint32_t atom = XCB_ATOM_NONE;
  if (intern && reply_of) {
    xcb_intern_atom_reply_t* reply =
        reply_of(connection,
                 intern(connection, /*only_if_exists=*/0,
                        static_cast<uint16_t>(std::strlen(name)), name),
                 nullptr);
    if (reply) {
      atom = reply->atom;
      std::free(reply);
    }
  }
  dlclose(library);
  return atom;
}

// Whether |widget| is |ancestor| or hangs from it.
bool IsWithin(const QWidget* widget, const QWidget* ancestor) {
  for (; widget; widget = widget->parentWidget()) {
    if (widget == ancestor)
      return true;
  }
  return false;
}

// Whether the shown modal window |modal| blocks |window|.
bool Blocks(const QWidget* modal, const QWidget* window) {
  if (IsWithin(window, modal))
    return false;
  if (modal->windowModality() == Qt::ApplicationModal)
    return true;
  // A window-modal one blocks the windows it hangs from.
  return IsWithin(modal->parentWidget(), window);
}

}  // namespace

// static
void BlockedCloseFilter::Install(QCoreApplication* application) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection)
    return;
  const uint32_t protocols = InternAtom(connection, "WM_PROTOCOLS");
  const uint32_t delete_window = InternAtom(connection, "WM_DELETE_WINDOW");
  if (protocols == XCB_ATOM_NONE || delete_window == XCB_ATOM_NONE)
    return;
  application->installNativeEventFilter(
      new BlockedCloseFilter(application, protocols, delete_window));
}

BlockedCloseFilter::BlockedCloseFilter(QCoreApplication* application,
                                       uint32_t wm_protocols,
                                       uint32_t wm_delete_window)
    : QObject(application),
      wm_protocols_(wm_protocols),
      wm_delete_window_(wm_delete_window) {}

bool BlockedCloseFilter::nativeEventFilter(const QByteArray& event_type,
                                           void* message,
                                           qintptr* /*result*/) {
  if (event_type != "xcb_generic_event_t")
    return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
    return false;
  const auto* request = static_cast<const xcb_client_message_event_t*>(message);
  if (request->format != 32 || request->type != wm_protocols_ ||
      request->data.data32[0] != wm_delete_window_) {
    return false;
  }
  QWidget* window = QWidget::find(request->window);
  if (!window || !window->isWindow())
    return false;

  bool blocked = false;
  std::vector<QPointer<QWidget>> over_window;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || widget->windowModality() == Qt::NonModal ||
        !Blocks(widget, window)) {
      continue;
    }
    blocked = true;
    if (IsWithin(widget, window))
      over_window.push_back(widget);
  }
  if (!blocked)
    return false;  // Qt delivers it.

  // Dismissed as the user would cancel them: close() answers a message box
  // with its escape button ("No" to "Replace it?"), where reject() would
  // leave it no answer, which Qt's print dialog takes for yes. A modal
  // window of another window stays, and this one closes around it.
  bool dismissed = true;
  for (const QPointer<QWidget>& modal : over_window) {
    if (modal)
      modal->close();
    dismissed = dismissed && !(modal && modal->isVisible());
  }
  // One that will not close (a message box without a way out) keeps the
  // window, as Qt would: its caller still runs inside the window.
  if (!dismissed)
    return true;
  // From the loop, once the dismissed dialogs' own loops have returned.
  QMetaObject::invokeMethod(
      this,
      [window = QPointer<QWidget>(window)] {
        if (window)
          window->close();
      },
      Qt::QueuedConnection);
  return true;
}

}  // namespace qt_engine
