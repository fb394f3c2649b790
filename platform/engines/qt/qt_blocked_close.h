// A close request on a window that a modal dialog blocks, let through.
//
// Qt drops the window system's close request for a window that a modal
// dialog blocks: not delayed, dropped. The engine's own dialogs are never
// modal, but Qt's dialogs ask some questions of their own modally, from
// inside their own answer (the print dialog: a file that exists, a folder
// that cannot be written, the printer's properties, its file chooser). So
// the engine watches the close requests before Qt does (on X11, the
// WM_DELETE_WINDOW message): for a blocked window, the modal dialogs over
// it are dismissed, as cancelled, and the window gets its close request.
// Wayland compositors send no message that the engine could watch; there
// the request is still dropped.

#ifndef PLATFORM_ENGINES_QT_QT_BLOCKED_CLOSE_H_
#define PLATFORM_ENGINES_QT_QT_BLOCKED_CLOSE_H_

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class QCoreApplication;

namespace qt_engine {

class BlockedCloseFilter : public QObject, public QAbstractNativeEventFilter {
 public:
  // Installs a filter, owned by |application|, when it runs on X11.
  static void Install(QCoreApplication* application);

  // QAbstractNativeEventFilter:
  bool nativeEventFilter(const QByteArray& event_type,
                         void* message,
                         qintptr* result) override;

 private:
  BlockedCloseFilter(QCoreApplication* application,
                     uint32_t wm_protocols,
                     uint32_t wm_delete_window);

  // The window system's atoms of the close request.
  const uint32_t wm_protocols_;
  const uint32_t wm_delete_window_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_BLOCKED_CLOSE_H_
