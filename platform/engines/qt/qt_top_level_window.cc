#include "platform/engines/qt/qt_top_level_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <utility>

#include "platform/core/page_texts.h"
#include "platform/engines/posix/private_files.h"
#include "platform/engines/qt/qt_stopped_page.h"
#include "platform/engines/qt/qt_urls.h"

namespace qt_engine {

TopLevelWindow::TopLevelWindow(std::function<void()> on_close_requested)
    : on_close_requested_(std::move(on_close_requested)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

TopLevelWindow::~TopLevelWindow() {
  if (full_screen())
    qApp->removeEventFilter(this);
}

void TopLevelWindow::SetContent(QWidget* content) {
  if (content_ == content)
    return;
  // What was full screen went with its page.
  LeaveFullScreen();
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
  if (stopped_page_) {
    LeaveFullScreen();
    layout()->addWidget(stopped_page_);
  }
  if (content_) {
    content_->setVisible(!stopped_page_);
    // The keys go to the page again, as they went to the panel.
    if (!stopped_page_ && isActiveWindow())
      content_->setFocus(Qt::OtherFocusReason);
  }
  ShowCaption();
}

void TopLevelWindow::AddBar(QWidget* bar) {
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
}

void TopLevelWindow::EnterFullScreen(std::function<void()> on_leave) {
  if (!full_screen()) {
    maximized_before_full_screen_ = isMaximized();
    geometry_before_full_screen_ = geometry();
    // Esc ends it wherever the keys are in the window, before the page sees
    // them: a page must not be able to keep the screen.
    qApp->installEventFilter(this);
  }
  on_leave_full_screen_ = std::move(on_leave);
  showFullScreen();
  // Without a window manager (a kiosk) nobody acts on the window's new
  // state: it takes its screen itself. A window manager puts a full screen
  // window there anyway.
  if (QScreen* screen = this->screen())
    setGeometry(screen->geometry());
  raise();
  ShowFullScreenNotice();
}

void TopLevelWindow::LeaveFullScreen() {
  if (!full_screen())
    return;
  on_leave_full_screen_ = nullptr;
  qApp->removeEventFilter(this);
  if (full_screen_notice_)
    full_screen_notice_->hide();
  if (maximized_before_full_screen_) {
    showMaximized();
  } else {
    showNormal();
    setGeometry(geometry_before_full_screen_);
  }
}

void TopLevelWindow::ShowFullScreenNotice() {
  if (!full_screen_notice_) {
    full_screen_notice_ = new QLabel(
        QString::fromStdU16String(cef_internal::kFullScreenNotice), this);
    full_screen_notice_->setObjectName(QStringLiteral("fullScreenNotice"));
    full_screen_notice_->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(32, 33, 36, 230); color: white;"
        " border-radius: 8px; padding: 12px 24px; font-size: 16px; }"));
    full_screen_notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    full_screen_notice_timer_ = new QTimer(full_screen_notice_);
    full_screen_notice_timer_->setSingleShot(true);
    full_screen_notice_timer_->setInterval(cef_internal::kFullScreenNoticeMs);
    QObject::connect(full_screen_notice_timer_, &QTimer::timeout,
                     full_screen_notice_, &QWidget::hide);
  }
  full_screen_notice_->adjustSize();
  PlaceFullScreenNotice();
  full_screen_notice_->show();
  full_screen_notice_->raise();
  full_screen_notice_timer_->start();
}

void TopLevelWindow::PlaceFullScreenNotice() {
  // Across the top, in the middle.
  full_screen_notice_->move((width() - full_screen_notice_->width()) / 2, 24);
}

void TopLevelWindow::ShowCaption() {
  QString caption = stopped_page_ ? StoppedPageCaption(caption_) : caption_;
  // Qt drops a lone "[*]" from captions and turns "[*][*]" into "[*]".
  caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(caption);
}

bool TopLevelWindow::event(QEvent* event) {
  // X11 tells the frame once the window manager has framed the mapped
  // window, and Qt then moves the window's origin onto it.
  if (on_framed_ &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      isVisible() && frameGeometry() != geometry()) {
    QMetaObject::invokeMethod(this, std::exchange(on_framed_, nullptr),
                              Qt::QueuedConnection);
  }
  if (event->type() == QEvent::Resize && full_screen_notice_ &&
      full_screen_notice_->isVisible()) {
    // Full screen arrives after the window asked for it.
    PlaceFullScreenNotice();
  }
  return QWidget::event(event);
}

bool TopLevelWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !full_screen() ||
      !watched->isWidgetType() ||
      static_cast<QWidget*>(watched)->window() != this) {
    return QWidget::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
    return QWidget::eventFilter(watched, event);
  if (!key->isAutoRepeat()) {
    // From the loop: the page leaves full screen, and tells the window.
    QMetaObject::invokeMethod(
        this, [leave = on_leave_full_screen_] { leave(); },
        Qt::QueuedConnection);
  }
  return true;
}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
  // The owner decides; the report is posted so that it may destroy this
  // window without pulling it from under its own event handler.
  event->ignore();
  QMetaObject::invokeMethod(
      this, [this] { on_close_requested_(); }, Qt::QueuedConnection);
}

}  // namespace qt_engine
