#include "platform/engines/qt/qt_widgets.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include "platform/engines/qt/qt_stopped_page.h"

namespace qt_engine {

TopLevelWindow::TopLevelWindow(std::function<void()> on_close_requested)
    : on_close_requested_(std::move(on_close_requested)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

TopLevelWindow::~TopLevelWindow() = default;

void TopLevelWindow::SetContent(QWidget* content) {
  if (content_ == content)
    return;
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->setParent(nullptr);
  }
  content_ = content;
  if (content_) {
    layout()->addWidget(content_);
    content_->setVisible(!stopped_page_);
  }
}

void TopLevelWindow::SetCaption(const QString& title) {
  caption_ = title;
  ShowCaption();
}

void TopLevelWindow::SetStoppedPage(QWidget* panel) {
  if (panel == stopped_page_)
    return;
  if (stopped_page_) {
    layout()->removeWidget(stopped_page_);
    stopped_page_->deleteLater();
  }
  stopped_page_ = panel;
  if (stopped_page_)
    layout()->addWidget(stopped_page_);
  if (content_) {
    content_->setVisible(!stopped_page_);
    // The keys go to the page again, as they went to the panel.
    if (!stopped_page_ && isActiveWindow())
      content_->setFocus(Qt::OtherFocusReason);
  }
  ShowCaption();
}

void TopLevelWindow::ShowCaption() {
  QString caption = stopped_page_ ? StoppedPageCaption(caption_) : caption_;
  // Qt drops a lone "[*]" from captions and turns "[*][*]" into "[*]".
  caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(caption);
}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
  // The owner decides; the report is posted so that it may destroy this
  // window without pulling it from under its own event handler.
  event->ignore();
  QMetaObject::invokeMethod(
      this, [this] { on_close_requested_(); }, Qt::QueuedConnection);
}

EnginePage::EnginePage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), dialogs_(this) {
  QObject::connect(
      this, &QWebEnginePage::loadingChanged, this,
      [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
          dialogs_.OnNewDocument();
        }
      });
}

EnginePage::~EnginePage() = default;

QWebEnginePage* EnginePage::createWindow(WebWindowType type) {
  // Popups are placed by the engine from newWindowRequested; one that it
  // did not take is refused.
  return nullptr;
}

void EnginePage::javaScriptAlert(const QUrl& security_origin,
                                 const QString& message) {
  dialogs_.Alert(security_origin, message);
}

bool EnginePage::javaScriptConfirm(const QUrl& security_origin,
                                   const QString& message) {
  // Qt asks the beforeunload question as a confirm with a text of its own.
  if (message != PageDialogs::LeaveQuestionText())
    return dialogs_.Confirm(security_origin, message);
  bool proceed = dialogs_.AskToLeave(message);
  if (!proceed && unload_pending_) {
    unload_pending_ = false;
    if (on_unload_refused_)
      on_unload_refused_();
  }
  return proceed;
}

bool EnginePage::javaScriptPrompt(const QUrl& security_origin,
                                  const QString& message,
                                  const QString& default_value,
                                  QString* result) {
  return dialogs_.Prompt(security_origin, message, default_value, result);
}

}  // namespace qt_engine
