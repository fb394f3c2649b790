#include "platform/engines/qt/qt_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <QWebEngineNotification>

#include <algorithm>
#include <utility>

#include "platform/core/origins.h"

namespace qt_engine {

namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
// The action a click on the notification itself invokes.
const char kDefaultAction[] = "default";

// How long a call may take before it counts as unanswered: a service that
// is started on demand has this long to come up.
constexpr int kCallTimeoutMs = 4000;
// At exit, how long the bus may take to pass the last closing calls on.
constexpr int kFlushTimeoutMs = 500;

QDBusMessage Call(const char* method) {
  return QDBusMessage::createMethodCall(
      QString::fromLatin1(kService), QString::fromLatin1(kPath),
      QString::fromLatin1(kInterface), QString::fromLatin1(method));
}

}  // namespace

DesktopNotifications::DesktopNotifications(
    std::function<void(const QUrl& origin)> raise_window)
    : raise_window_(std::move(raise_window)) {}

DesktopNotifications::~DesktopNotifications() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  bool sent = false;
  for (const auto& shown : shown_) {
    if (shown->id != 0 && bus.isConnected()) {
      QDBusMessage close = Call("CloseNotification");
      close << shown->id;
      bus.send(close);
      sent = true;
    }
  }
  if (sent) {
    // Messages leave in order: once the bus answers this one, the closing
    // calls have left this process.
    bus.call(QDBusMessage::createMethodCall(
                 QStringLiteral("org.freedesktop.DBus"),
                 QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.Peer"),
                 QStringLiteral("Ping")),
             QDBus::Block, kFlushTimeoutMs);
  }
}

void DesktopNotifications::CheckService(std::function<void(bool)> done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    QMetaObject::invokeMethod(
        this, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
    return;
  }
  Connect();
  // Asking the service itself starts one that is started on demand, and
  // tells whether it takes markup.
  auto* watcher = new QDBusPendingCallWatcher(
      bus.asyncCall(Call("GetCapabilities"), kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, done = std::move(done)](QDBusPendingCallWatcher* call) {
            QDBusPendingReply<QStringList> reply = *call;
            call->deleteLater();
            if (reply.isError()) {
              done(false);
              return;
            }
            body_markup_ =
                reply.value().contains(QStringLiteral("body-markup"));
            done(true);
          });
}

void DesktopNotifications::Present(
    std::unique_ptr<QWebEngineNotification> notification) {
  if (!notification)
    return;
  // A notification with the tag of one shown takes its place on the
  // desktop; the page hears nothing of the one replaced.
  uint replaces = 0;
  for (auto it = shown_.begin(); it != shown_.end(); ++it) {
    if ((*it)->notification->matches(notification.get())) {
      replaces = (*it)->id;
      (*it)->notification.release()->deleteLater();
      shown_.erase(it);
      break;
    }
  }
  auto shown = std::make_unique<Shown>();
  shown->notification = std::move(notification);
  QWebEngineNotification* page_side = shown->notification.get();
  // The page closed it (close(), or it went away).
  connect(page_side, &QWebEngineNotification::closed, this, [this, page_side] {
    Shown* closed = Find(page_side);
    if (!closed)
      return;
    if (closed->id == 0) {
      closed->closed_early = true;
      return;
    }
    CloseOnDesktop(closed->id);
    Remove(page_side);
  });
  Shown* sent = shown.get();
  shown_.push_back(std::move(shown));
  Send(sent, replaces);
}

void DesktopNotifications::Connect() {
  if (connected_)
    return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  connected_ =
      bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                  QString::fromLatin1(kInterface),
                  QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString))) &&
      bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                  QString::fromLatin1(kInterface),
                  QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
}

void DesktopNotifications::Send(Shown* shown, uint replaces) {
  QWebEngineNotification* page_side = shown->notification.get();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    Remove(page_side);
    return;
  }
  Connect();
  // Who speaks first: a page must not pass its words off as another
  // site's or the program's.
  QString origin = QString::fromStdU16String(cef_internal::OriginForDisplay(
      page_side->origin().toString().toStdString()));
  QString message = page_side->message();
  if (body_markup_) {
    origin = origin.toHtmlEscaped();
    message = message.toHtmlEscaped();
  }
  QString body = origin;
  if (!message.isEmpty())
    body += (body.isEmpty() ? QString() : QStringLiteral("\n")) + message;

  QDBusMessage notify = Call("Notify");
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("varnholt"));
  notify << QStringLiteral("varnholt") << replaces << QStringLiteral("varnholt")
         << page_side->title() << body
         << QStringList{QString::fromLatin1(kDefaultAction),
                        QStringLiteral("Open")}
         << hints << -1;
  auto* watcher =
      new QDBusPendingCallWatcher(bus.asyncCall(notify, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, page_side](QDBusPendingCallWatcher* call) {
            QDBusPendingReply<uint> reply = *call;
            call->deleteLater();
            Shown* answered = Find(page_side);
            if (!answered)
              return;
            if (reply.isError() || reply.value() == 0) {
              // Never shown: the page hears it closed.
              page_side->close();
              Remove(page_side);
              return;
            }
            answered->id = reply.value();
            if (answered->closed_early) {
              CloseOnDesktop(answered->id);
              Remove(page_side);
              return;
            }
            page_side->show();
          });
}

void DesktopNotifications::CloseOnDesktop(uint id) {
  QDBusMessage close = Call("CloseNotification");
  close << id;
  QDBusConnection::sessionBus().send(close);
}

void DesktopNotifications::OnActionInvoked(uint id, const QString& action) {
  Shown* shown = Find(id);
  if (!shown || action != QLatin1String(kDefaultAction))
    return;
  const QUrl origin = shown->notification->origin();
  shown->notification->click();
  if (raise_window_)
    raise_window_(origin);
}

void DesktopNotifications::OnNotificationClosed(uint id, uint /*reason*/) {
  Shown* shown = Find(id);
  if (!shown)
    return;
  // Out of the list first: the page may answer its close event with a
  // close of its own.
  QWebEngineNotification* page_side = shown->notification.release();
  shown_.erase(std::find_if(shown_.begin(), shown_.end(), [&](const auto& one) {
    return one.get() == shown;
  }));
  page_side->close();
  page_side->deleteLater();
}

DesktopNotifications::Shown* DesktopNotifications::Find(uint id) {
  for (const auto& shown : shown_) {
    if (id != 0 && shown->id == id && shown->notification)
      return shown.get();
  }
  return nullptr;
}

DesktopNotifications::Shown* DesktopNotifications::Find(
    const QWebEngineNotification* notification) {
  for (const auto& shown : shown_) {
    if (shown->notification.get() == notification)
      return shown.get();
  }
  return nullptr;
}

void DesktopNotifications::Remove(const QWebEngineNotification* notification) {
  auto it = std::find_if(shown_.begin(), shown_.end(), [&](const auto& shown) {
    return shown->notification.get() == notification;
  });
  if (it == shown_.end())
    return;
  // Possibly inside one of the notification's own signals.
  if ((*it)->notification)
    (*it)->notification.release()->deleteLater();
  shown_.erase(it);
}

}  // namespace qt_engine
