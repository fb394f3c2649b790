#include "platform/engines/qt/qt_permissions.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <utility>

#include "platform/engines/qt/qt_notifications.h"
#include "platform/engines/qt/qt_engine_page.h"
#include "platform/engines/qt/qt_top_level_window.h"

namespace qt_engine {

namespace {

using cef_engine::BrowserId;
using cef_internal::PermissionAnswer;
using cef_internal::PermissionDecision;
using cef_internal::PermissionKind;

// The bar's buttons take no click or key until it has been seen this long:
// a page cannot time a question to land under a click or a key press meant
// for itself.
constexpr int kArmDelayMs = 500;

PermissionKind KindOf(QWebEnginePage::Feature feature) {
  switch (feature) {
    case QWebEnginePage::Notifications:
      return PermissionKind::kNotifications;
    case QWebEnginePage::Geolocation:
      return PermissionKind::kLocation;
    case QWebEnginePage::MediaAudioCapture:
      return PermissionKind::kMicrophone;
    case QWebEnginePage::MediaVideoCapture:
      return PermissionKind::kCamera;
    case QWebEnginePage::MediaAudioVideoCapture:
      return PermissionKind::kCameraAndMicrophone;
    case QWebEnginePage::MouseLock:
      return PermissionKind::kPointerLock;
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
      return PermissionKind::kScreenCapture;
  }
  return PermissionKind::kOther;
}

QString Text(const char16_t* text) {
  return QString::fromUtf16(text);
}

// The question across the top of the window: who asks for what, Allow,
// Block, and a close button that blocks too.
class PermissionBar : public QFrame {
 public:
  PermissionBar(const QString& question,
                std::function<void(PermissionAnswer)> answered)
      : answered_(std::move(answered)) {
    setObjectName(QStringLiteral("PermissionBar"));
    setAccessibleName(question);
    setFrameShape(QFrame::StyledPanel);
    // As tall as its text and buttons; the page keeps the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window,
                     colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText,
                     colours.color(QPalette::ToolTipText));
    setPalette(colours);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 4, 4);
    auto* label = new QLabel();
    // The origin is the page's; nothing of it is markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(question);
    label->setWordWrap(true);
    layout->addWidget(label, 1);

    allow_ = new QPushButton(Text(cef_internal::kPermissionAllowLabel));
    block_ = new QPushButton(Text(cef_internal::kPermissionBlockLabel));
    close_ = new QToolButton();
    close_->setText(QStringLiteral("\u00d7"));
    close_->setAutoRaise(true);
    close_->setToolTip(Text(cef_internal::kPermissionCloseTip));
    close_->setAccessibleName(Text(cef_internal::kPermissionCloseTip));
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(allow_),
                                    static_cast<QAbstractButton*>(block_),
                                    static_cast<QAbstractButton*>(close_)}) {
      // The keys stay with the page until the user turns to the bar.
      button->setFocusPolicy(Qt::TabFocus);
      button->setEnabled(false);
      layout->addWidget(button);
    }
    connect(allow_, &QPushButton::clicked, this,
            [this] { Answer(PermissionAnswer::kAllow); });
    connect(block_, &QPushButton::clicked, this,
            [this] { Answer(PermissionAnswer::kBlock); });
    connect(close_, &QToolButton::clicked, this,
            [this] { Answer(PermissionAnswer::kBlock); });
    QTimer::singleShot(kArmDelayMs, this, [this] {
      allow_->setEnabled(true);
      block_->setEnabled(true);
      close_->setEnabled(true);
    });
  }

 private:
  void Answer(PermissionAnswer answer) {
    if (answered_) {
      // Once: the owner takes the bar down.
      auto answered = std::move(answered_);
      answered_ = nullptr;
      answered(answer);
    }
  }

  std::function<void(PermissionAnswer)> answered_;
  QPushButton* allow_;
  QPushButton* block_;
  QToolButton* close_;
};

}  // namespace

PermissionRequests::PermissionRequests(
    DesktopNotifications* notifications,
    std::function<TopLevelWindow*(BrowserId)> window_of)
    : notifications_(notifications), window_of_(std::move(window_of)) {}

PermissionRequests::~PermissionRequests() {
  for (auto& [id, page] : pages_)
    TakeDownBar(page);
}

void PermissionRequests::Watch(BrowserId browser, QWebEnginePage* page) {
  pages_[browser].page = page;
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                   [this, browser](const QUrl& origin,
                                   QWebEnginePage::Feature feature) {
                     OnRequested(browser, origin, feature);
                   });
  QObject::connect(
      page, &QWebEnginePage::loadingChanged, page,
      [this, browser](const QWebEngineLoadingInfo& info) {
        auto it = pages_.find(browser);
        if (it == pages_.end())
          return;
        switch (info.status()) {
          case QWebEngineLoadingInfo::LoadStartedStatus:
            ++it->second.document;
            break;
          case QWebEngineLoadingInfo::LoadSucceededStatus:
          case QWebEngineLoadingInfo::LoadFailedStatus:
            OnDocumentLoaded(browser);
            break;
          case QWebEngineLoadingInfo::LoadStoppedStatus:
            // The document that was shown stays.
            break;
        }
      });
}

void PermissionRequests::OnShown(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  Page& page = it->second;
  if (page.bar && page.bar->window() != window_of_(browser))
    TakeDownBar(page);
  ShowNext(browser);
}

void PermissionRequests::OnCloseRequested(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  Page& page = it->second;
  TakeDownBar(page);
  std::deque<Request> waiting;
  waiting.swap(page.waiting);
  for (const Request& request : waiting)
    Reply(page.page, request, false);
}

void PermissionRequests::Forget(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  TakeDownBar(it->second);
  pages_.erase(it);
}

void PermissionRequests::OnRequested(BrowserId browser,
                                     const QUrl& origin,
                                     QWebEnginePage::Feature feature) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  Request request{origin, feature, KindOf(feature),
                  origin.toString(QUrl::FullyEncoded).toStdString(),
                  it->second.document};
  switch (request.kind) {
    case PermissionKind::kNotifications:
      if (notifications_) {
        notifications_->CheckService([this, browser, request](bool available) {
          Decide(browser, request, available);
        });
      } else {
        Decide(browser, request, false);
      }
      return;
    case PermissionKind::kLocation:
      Decide(browser, request, QDBusConnection::systemBus().isConnected());
      return;
    default:
      Decide(browser, request, true);
      return;
  }
}

void PermissionRequests::Decide(BrowserId browser,
                                const Request& request,
                                bool available) {
  auto it = pages_.find(browser);
  if (it == pages_.end() || !it->second.page)
    return;
  Page& page = it->second;
  switch (answers_.Decide(request.origin_text, request.kind, available)) {
    case PermissionDecision::kAllow:
      Reply(page.page, request, true);
      return;
    case PermissionDecision::kBlock:
      Reply(page.page, request, false);
      return;
    case PermissionDecision::kAsk:
      page.waiting.push_back(request);
      ShowNext(browser);
      return;
  }
}

void PermissionRequests::OnDocumentLoaded(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  Page& page = it->second;
  std::deque<Request> kept;
  bool shown_gone = false;
  for (const Request& request : page.waiting) {
    if (request.document >= page.document) {
      kept.push_back(request);
      continue;
    }
    // Asked by a document that is gone: nobody waits for the answer, but
    // an unanswered request would hold up the page's next ones.
    shown_gone |= &request == &page.waiting.front();
    Reply(page.page, request, false);
  }
  page.waiting.swap(kept);
  if (shown_gone)
    TakeDownBar(page);
  ShowNext(browser);
}

void PermissionRequests::ShowNext(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  Page& page = it->second;
  if (page.bar || page.waiting.empty())
    return;
  TopLevelWindow* window = window_of_(browser);
  if (!window)
    return;
  const Request& request = page.waiting.front();
  auto* bar = new PermissionBar(
      QString::fromStdU16String(
          cef_internal::PermissionQuestion(request.origin_text, request.kind)),
      [this, browser](PermissionAnswer answer) {
        OnAnswered(browser, answer);
      });
  page.bar = bar;
  window->AddBar(bar);
  bar->show();
}

void PermissionRequests::TakeDownBar(Page& page) {
  if (!page.bar)
    return;
  QWidget* bar = page.bar;
  page.bar = nullptr;
  bar->hide();
  // Possibly inside one of the bar's own signals.
  bar->deleteLater();
}

void PermissionRequests::OnAnswered(BrowserId browser,
                                    PermissionAnswer answer) {
  auto it = pages_.find(browser);
  if (it == pages_.end() || it->second.waiting.empty())
    return;
  Page& page = it->second;
  const bool had_focus = page.bar && page.bar->isAncestorOf(
                                          QApplication::focusWidget());
  TakeDownBar(page);
  const Request asked = page.waiting.front();
  answers_.Remember(asked.origin_text, asked.kind, answer);
  // The answer may settle questions of other windows too (same origin).
  for (auto& [id, other] : pages_)
    SettleWaiting(id);
  if (had_focus) {
    if (QWebEngineView* view = QWebEngineView::forPage(page.page))
      view->setFocus(Qt::OtherFocusReason);
  }
}

void PermissionRequests::SettleWaiting(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  Page& page = it->second;
  std::deque<Request> kept;
  bool shown_settled = false;
  for (size_t i = 0; i < page.waiting.size(); ++i) {
    const Request& request = page.waiting[i];
    // Only what the user was asked about is answered here: the machine
    // was able to give it when the request came.
    PermissionDecision decision =
        answers_.Decide(request.origin_text, request.kind, true);
    if (decision == PermissionDecision::kAsk) {
      kept.push_back(request);
      continue;
    }
    shown_settled |= i == 0;
    Reply(page.page, request, decision == PermissionDecision::kAllow);
  }
  page.waiting.swap(kept);
  if (shown_settled)
    TakeDownBar(page);
  ShowNext(browser);
}

// static
void PermissionRequests::Reply(QWebEnginePage* page,
                               const Request& request,
                               bool allow) {
  if (!page)
    return;
  page->setFeaturePermission(request.origin, request.feature,
                             allow ? QWebEnginePage::PermissionGrantedByUser
                                   : QWebEnginePage::PermissionDeniedByUser);
}

}  // namespace qt_engine
