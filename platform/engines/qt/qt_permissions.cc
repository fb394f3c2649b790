#include "platform/engines/qt/qt_permissions.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDBusConnection>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVariantMap>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <utility>

#include "platform/engines/qt/qt_engine_page.h"
#include "platform/engines/qt/qt_notifications.h"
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
// How often the question shown is checked against the document that
// asked, and how long the top-level document may take to answer a check
// before the request is refused.
constexpr int kStillThereMs = 1000;
constexpr int kProbeTimeoutMs = 5000;

// The script, in the engine's own world of the top-level document, that
// answers what a request's page says of it (see Probe). %1: the requesting
// origin; %2: the features it needs (JSON).
constexpr char kProbeScript[] = R"JS((() => {
  const origin = %1;
  const features = %2;
  const key = Symbol.for("varnholt.document");
  if (!globalThis[key])
    globalThis[key] = String(Math.random()).slice(2) + String(Date.now());
  const allows = policy =>
      !!policy && features.every(f => policy.allowsFeature(f, origin));
  const reaches = doc => {
    for (const frame of doc.querySelectorAll("iframe, frame")) {
      if (allows(frame.featurePolicy))
        return true;
      let inner = null;
      try { inner = frame.contentDocument; } catch (e) {}
      if (inner && reaches(inner))
        return true;
    }
    return false;
  };
  const allowed = location.origin === origin
      ? !document.featurePolicy || allows(document.featurePolicy)
      : reaches(document);
  return {top: location.href, document: globalThis[key], allowed: allowed};
})())JS";

// Answers are stored by origin and kind, so features mapped to one kind share an answer: both
// forms of desktop capture count as kScreenCapture. A feature not listed becomes kOther instead of
// failing.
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

// Reads up to the terminating zero, so |text| must have one.
QString Text(const char16_t* text) {
  return QString::fromUtf16(text);
}

// The origin as the web serializes it ("http://127.0.0.1:8731").
QString WebOrigin(const QUrl& origin) {
  return origin
      .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                QUrl::RemoveUserInfo)
      .toString(QUrl::FullyEncoded);
}

// The question across the top of the window: who asks for what, Allow,
// Block, and a close button that blocks too. No key the page could name
// answers it: F6 takes the keys to it (Block first), Tab goes between its
// buttons, Enter or Space presses the one that has them, Esc blocks.
// Narrow, its buttons go under the question; it never gets narrower than
// its buttons, and its window grows to hold it.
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
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText,
                     colours.color(QPalette::ToolTipText));
    setPalette(colours);

    // Under the question until the bar knows its width (resizeEvent).
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(10, 4, 4, 4);
    label_ = new QLabel();
    // The origin is the page's; nothing of it is markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setText(question);
    label_->setWordWrap(true);
    layout_->addWidget(label_, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    allow_ = new QPushButton(Text(cef_internal::kPermissionAllowLabel));
    block_ = new QPushButton(Text(cef_internal::kPermissionBlockLabel));
    close_ = new QToolButton();
    close_->setText(QStringLiteral("\u00d7"));
    close_->setAutoRaise(true);
    close_->setToolTip(Text(cef_internal::kPermissionCloseTip));
    close_->setAccessibleName(Text(cef_internal::kPermissionCloseTip));
    buttons->addStretch(1);
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(allow_),
                                    static_cast<QAbstractButton*>(block_),
                                    static_cast<QAbstractButton*>(close_)}) {
      // The keys stay with the page until the user turns to the bar.
      button->setFocusPolicy(Qt::TabFocus);
      button->setEnabled(false);
      buttons->addWidget(button);
    }
    // Enter presses the button that has the keys, as in a dialog.
    allow_->setAutoDefault(true);
    block_->setAutoDefault(true);
    layout_->addLayout(buttons);
    // Above its buttons, the question is as wide as they are.
    buttons_width_ = buttons->sizeHint().width();
    label_->setMinimumWidth(buttons_width_);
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
    qApp->installEventFilter(this);
  }

  ~PermissionBar() override { qApp->removeEventFilter(this); }

 protected:
  // QWidget:
  void resizeEvent(QResizeEvent* event) override {
    // Beside the question while both fit on one line of it; under it
    // otherwise.
    const int one_line =
        label_->fontMetrics().horizontalAdvance(label_->text()) +
        buttons_width_ + 40;
    const bool beside = event->size().width() >= one_line;
    layout_->setDirection(beside ? QBoxLayout::LeftToRight
                                 : QBoxLayout::TopToBottom);
    // Beside them it needs no width of its own: the window may be made
    // narrower, and the buttons go under it again.
    label_->setMinimumWidth(beside ? 0 : buttons_width_);
    QFrame::resizeEvent(event);
    // Laid out anew first: the window grows from the loop.
    QTimer::singleShot(0, this, [this] { GrowWindowToHold(); });
  }

  // QObject:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != window() || !isVisible()) {
      return QFrame::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const bool in_bar = isAncestorOf(static_cast<QWidget*>(watched));
    if (key->key() == Qt::Key_F6 && key->modifiers() == Qt::NoModifier &&
        !in_bar) {
      // Before the page sees it: the key that goes to the browser's own
      // bars and bubbles is not the page's.
      if (block_->isEnabled())
        block_->setFocus(Qt::OtherFocusReason);
      return true;
    }
    if (key->key() == Qt::Key_Escape && in_bar && block_->isEnabled()) {
      Answer(PermissionAnswer::kBlock);
      return true;
    }
    return QFrame::eventFilter(watched, event);
  }

 private:
  void Answer(PermissionAnswer answer) {
    if (answered_) {
      // Once: the owner takes the bar down.
      auto answered = std::move(answered_);
      // A moved-from std::function may still hold something, so it is emptied explicitly; a second
      // click then finds nothing to call.
      answered_ = nullptr;
      answered(answer);
    }
  }

  // A window too low for the whole question (a popup of 100 by 100, a
  // long origin in lines of a few words) grows to hold it and a strip of
  // its page; the user may make it smaller again.
  void GrowWindowToHold() {
    QWidget* window = this->window();
    if (window == this || !isVisible())
      return;
    const int needed = heightForWidth(width());
    const int shown = height();
    if (needed <= shown)
      return;
    window->resize(window->width(),
                   window->height() + needed - shown + kPageStripHeight);
  }

  static constexpr int kPageStripHeight = 40;

  std::function<void(PermissionAnswer)> answered_;
  QBoxLayout* layout_;
  QLabel* label_;
  QPushButton* allow_;
  QPushButton* block_;
  QToolButton* close_;
  int buttons_width_ = 0;
};

}  // namespace

// |notifications| may be null and is not owned: notification requests are then decided as
// unavailable. |window_of| is called without a check, so it must be set.
PermissionRequests::PermissionRequests(
    DesktopNotifications* notifications,
    std::function<TopLevelWindow*(BrowserId)> window_of)
    : notifications_(notifications), window_of_(std::move(window_of)) {}

// The bars belong to their windows, which may live on, and their callbacks point to this object.
PermissionRequests::~PermissionRequests() {
  for (auto& [id, page] : pages_)
    TakeDownBar(page);
}

void PermissionRequests::Watch(BrowserId browser, QWebEnginePage* page) {
  pages_[browser].page = page;
  QObject::connect(
      page, &QWebEnginePage::featurePermissionRequested, page,
      [this, browser](const QUrl& origin, QWebEnginePage::Feature feature) {
        OnRequested(browser, origin, feature);
      });
  QObject::connect(
      page, &QWebEnginePage::featurePermissionRequestCanceled, page,
      [this, browser](const QUrl& origin, QWebEnginePage::Feature feature) {
        OnCanceled(browser, origin, feature);
      });
  QObject::connect(page, &QWebEnginePage::loadingChanged, page,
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
  // Only the bar goes when the browser has moved: the question is still first in the queue, and
  // ShowNext builds a new bar for it in the present window.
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
  // The queue is emptied before the replies go out, so a request that comes in meanwhile is not
  // mixed with those being answered. The page stays watched and may ask again.
  waiting.swap(page.waiting);
  for (const Request& request : waiting)
    Reply(page.page, request, false);
}

void PermissionRequests::Forget(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  // Must come before the erase: the entry holds the pointer by which the bar is found.
  TakeDownBar(it->second);
  pages_.erase(it);
}

void PermissionRequests::ProbePage(QWebEnginePage* page,
                                   const QUrl& origin,
                                   PermissionKind kind,
                                   std::function<void(const Probe*)> done) {
  QJsonArray features;
  for (std::string_view feature : cef_internal::PermissionPolicyFeatures(kind))
    features.append(QString::fromUtf8(feature.data(), feature.size()));
  // As JSON: nothing of the origin is script.
  const QString origin_json =
      QString::fromUtf8(QJsonDocument(QJsonArray{WebOrigin(origin)})
                            .toJson(QJsonDocument::Compact));
  const QString script =
      QString::fromLatin1(kProbeScript)
          .arg(origin_json.mid(1, origin_json.size() - 2),
               QString::fromUtf8(
                   QJsonDocument(features).toJson(QJsonDocument::Compact)));
  // Whichever comes first, the answer or the time out, decides; the other
  // finds nothing to do.
  std::weak_ptr<char> alive = alive_;
  auto pending = std::make_shared<std::function<void(const Probe*)>>(
      [alive, done = std::move(done)](const Probe* probe) {
        if (!alive.expired())
          done(probe);
      });
  QTimer::singleShot(kProbeTimeoutMs, page, [pending] {
    if (auto done = std::exchange(*pending, nullptr))
      done(nullptr);
  });
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                      [pending](const QVariant& result) {
                        auto done = std::exchange(*pending, nullptr);
                        if (!done)
                          return;
                        const QVariantMap answer = result.toMap();
                        if (answer.isEmpty()) {
                          done(nullptr);
                          return;
                        }
                        Probe probe{
                            answer.value(QStringLiteral("top")).toString(),
                            answer.value(QStringLiteral("document")).toString(),
                            answer.value(QStringLiteral("allowed")).toBool()};
                        done(&probe);
                      });
}

void PermissionRequests::OnRequested(BrowserId browser,
                                     const QUrl& origin,
                                     QWebEnginePage::Feature feature) {
  auto it = pages_.find(browser);
  if (it == pages_.end() || !it->second.page)
    return;
  Request request;
  request.origin = origin;
  request.feature = feature;
  request.asked.origin = origin.toString(QUrl::FullyEncoded).toStdString();
  request.asked.kind = KindOf(feature);
  request.document = it->second.document;
  QPointer<QWebEnginePage> page = it->second.page;
  ProbePage(page, origin, request.asked.kind,
            [this, browser, page, request](const Probe* probe) mutable {
              auto it = pages_.find(browser);
              if (it == pages_.end() || !page || it->second.page != page)
                return;  // The page went: nobody waits for the answer.
              if (!probe) {
                // Nobody could tell where it came from: refused.
                Reply(page, request, false);
                return;
              }
              request.asked.top_level = probe->top_level.toStdString();
              request.asked.allowed_by_policy = probe->allowed;
              request.document_id = probe->document_id;
              OnProbed(browser, request);
            });
}

void PermissionRequests::OnProbed(BrowserId browser, const Request& request) {
  switch (request.asked.kind) {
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

void PermissionRequests::OnCanceled(BrowserId browser,
                                    const QUrl& origin,
                                    QWebEnginePage::Feature feature) {
  DropWaiting(browser, [&](const Request& request) {
    return request.origin == origin && request.feature == feature;
  });
}

void PermissionRequests::Decide(BrowserId browser,
                                const Request& request,
                                bool available) {
  auto it = pages_.find(browser);
  if (it == pages_.end() || !it->second.page)
    return;
  Page& page = it->second;
  switch (answers_.Decide(request.asked, available)) {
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
  DropWaiting(browser, [&page](const Request& request) {
    if (request.document >= page.document)
      return false;
    // Asked by a document that is gone: nobody waits for the answer, but
    // an unanswered request would hold up the page's next ones.
    Reply(page.page, request, false);
    return true;
  });
}

void PermissionRequests::DropWaiting(
    BrowserId browser,
    const std::function<bool(const Request&)>& goes) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  Page& page = it->second;
  std::deque<Request> kept;
  bool shown_gone = false;
  for (size_t i = 0; i < page.waiting.size(); ++i) {
    if (!goes(page.waiting[i])) {
      kept.push_back(page.waiting[i]);
      continue;
    }
    shown_gone |= i == 0;
  }
  page.waiting.swap(kept);
  // (While an answer is checked, the question it answers is down already.)
  if (shown_gone)
    TakeDownBar(page);
  ShowNext(browser);
}

void PermissionRequests::ShowNext(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  Page& page = it->second;
  if (page.bar || page.answering || page.waiting.empty())
    return;
  TopLevelWindow* window = window_of_(browser);
  if (!window)
    return;
  const Request& request = page.waiting.front();
  auto* bar =
      new PermissionBar(QString::fromStdU16String(
                            cef_internal::PermissionQuestion(request.asked)),
                        [this, browser](PermissionAnswer answer) {
                          OnAnswered(browser, answer);
                        });
  page.bar = bar;
  window->AddBar(bar);
  bar->show();
  auto* timer = new QTimer(bar);
  timer->setInterval(kStillThereMs);
  QObject::connect(timer, &QTimer::timeout, bar,
                   [this, browser] { CheckStillThere(browser); });
  timer->start();
  page.still_there = timer;
}

void PermissionRequests::CheckStillThere(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end() || !it->second.page || it->second.waiting.empty() ||
      !it->second.bar) {
    return;
  }
  Page& page = it->second;
  const Request& shown = page.waiting.front();
  QPointer<QWidget> bar = page.bar;
  ProbePage(page.page, shown.origin, shown.asked.kind,
            [this, browser, bar, document = shown.document_id,
             allowed = shown.asked.allowed_by_policy](const Probe* probe) {
              if (!bar)
                return;  // Answered or taken down meanwhile.
              // A page too busy to answer keeps its question.
              if (probe && (probe->document_id != document ||
                            probe->allowed != allowed)) {
                DropShown(browser);
              }
            });
}

void PermissionRequests::DropShown(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end() || it->second.waiting.empty())
    return;
  Page& page = it->second;
  TakeDownBar(page);
  const Request gone = page.waiting.front();
  page.waiting.pop_front();
  Reply(page.page, gone, false);
  ShowNext(browser);
}

void PermissionRequests::TakeDownBar(Page& page) {
  if (page.still_there)
    page.still_there->stop();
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
  if (it == pages_.end() || it->second.waiting.empty() || !it->second.page)
    return;
  Page& page = it->second;
  const bool had_focus =
      page.bar && page.bar->isAncestorOf(QApplication::focusWidget());
  TakeDownBar(page);
  if (had_focus) {
    if (QWebEngineView* view = QWebEngineView::forPage(page.page))
      view->setFocus(Qt::OtherFocusReason);
  }
  // The answer is the user's to the document that asked: if that has gone
  // meanwhile, it answers nothing of the page that came after it.
  const Request asked = page.waiting.front();
  page.answering = true;
  ProbePage(page.page, asked.origin, asked.asked.kind,
            [this, browser, asked, answer](const Probe* probe) {
              auto it = pages_.find(browser);
              if (it == pages_.end())
                return;
              Page& page = it->second;
              page.answering = false;
              if (page.waiting.empty() ||
                  page.waiting.front().document_id != asked.document_id ||
                  page.waiting.front().origin != asked.origin ||
                  page.waiting.front().feature != asked.feature) {
                // Dropped meanwhile (the page's next document loaded).
                ShowNext(browser);
                return;
              }
              page.waiting.pop_front();
              if (!probe || probe->document_id != asked.document_id ||
                  probe->allowed != asked.asked.allowed_by_policy) {
                Reply(page.page, asked, false);
                ShowNext(browser);
                return;
              }
              ApplyAnswer(browser, asked, answer);
            });
}

void PermissionRequests::ApplyAnswer(BrowserId browser,
                                     const Request& asked,
                                     PermissionAnswer answer) {
  auto it = pages_.find(browser);
  if (it == pages_.end())
    return;
  answers_.Remember(asked.asked, answer);
  Reply(it->second.page, asked, answer == PermissionAnswer::kAllow);
  // The answer may settle questions of other windows too (same origin in
  // the same page's origin).
  for (auto& [id, other] : pages_)
    SettleWaiting(id);
}

void PermissionRequests::SettleWaiting(BrowserId browser) {
  auto it = pages_.find(browser);
  if (it == pages_.end() || it->second.answering)
    return;
  Page& page = it->second;
  DropWaiting(browser, [this, &page](const Request& request) {
    // Only what the user was asked about is answered here: the machine
    // was able to give it when the request came.
    const PermissionDecision decision = answers_.Decide(request.asked, true);
    if (decision == PermissionDecision::kAsk)
      return false;
    Reply(page.page, request, decision == PermissionDecision::kAllow);
    return true;
  });
}

// static
void PermissionRequests::Reply(QWebEnginePage* page,
                               const Request& request,
                               bool allow) {
  if (!page)
    return;
  // Qt matches the reply by origin and feature, which is why the request keeps both as received
  // beside the forms made for the core.
  page->setFeaturePermission(request.origin, request.feature,
                             allow ? QWebEnginePage::PermissionGrantedByUser
                                   : QWebEnginePage::PermissionDeniedByUser);
}

}  // namespace qt_engine
