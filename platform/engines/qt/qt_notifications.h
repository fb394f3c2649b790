// A page's notifications as desktop notifications: sent to the
// freedesktop notification service on the session bus
// (org.freedesktop.Notifications), which shows them as the desktop does.
// Clicking one tells the page and raises its window; closing one, on
// either side, closes the other.
//
// Everything goes over the bus asynchronously: a service that is slow or
// gone never holds up a window. Without a service a page's request to
// notify is refused without a word (see PermissionRequests).

#ifndef PLATFORM_ENGINES_QT_QT_NOTIFICATIONS_H_
#define PLATFORM_ENGINES_QT_QT_NOTIFICATIONS_H_

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWebEngineNotification;

namespace qt_engine {

class DesktopNotifications : public QObject {
  Q_OBJECT

 public:
  // |raise_window| raises the window that shows a page of |origin|, for a
  // notification the user clicked.
  explicit DesktopNotifications(
      std::function<void(const QUrl& origin)> raise_window);
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;
  // Takes the program's notifications off the desktop: nothing would
  // answer a click on them any more.
  ~DesktopNotifications() override;

  // Asks the session bus whether a notification service answers, and
  // calls |done| with the answer from the event loop (within a few seconds
  // at most, however the bus behaves).
  void CheckService(std::function<void(bool available)> done);

  // Shows a page's notification (the profile's notification presenter).
  void Present(std::unique_ptr<QWebEngineNotification> notification);

 private Q_SLOTS:
  // The service's signals.
  void OnActionInvoked(uint id, const QString& action);
  void OnNotificationClosed(uint id, uint reason);

 private:
  struct Shown {
    std::unique_ptr<QWebEngineNotification> notification;
    // The service's number for it; 0 until the service has answered.
    uint id = 0;
    // The page closed it before the service answered.
    bool closed_early = false;
  };

  // Listens to the service's signals, once a bus is there.
  void Connect();
  void Send(Shown* shown, uint replaces);
  void CloseOnDesktop(uint id);
  Shown* Find(uint id);
  Shown* Find(const QWebEngineNotification* notification);
  void Remove(const QWebEngineNotification* notification);

  std::function<void(const QUrl&)> raise_window_;
  bool connected_ = false;
  // The service takes simple markup in a notification's body: the page's
  // words are escaped for it.
  bool body_markup_ = false;
  std::vector<std::unique_ptr<Shown>> shown_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_NOTIFICATIONS_H_
