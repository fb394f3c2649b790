#include "platform/engines/qt/qt_widgets.h"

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

namespace {

// The folder the file chooser opened last in this run; it opens there
// again, as browsers' do.
QString& LastChooserFolder() {
  static QString folder;
  return folder;
}

// The file dialog's filters for what a page's <input accept=...> names:
// extensions (".pdf") and MIME types ("image/png", "image/*"), then every
// file, as the user may always choose another.
QStringList NameFilters(const QStringList& accepted) {
  static const QRegularExpression kExtension(
      QStringLiteral("^\\.[A-Za-z0-9_+~-]+(\\.[A-Za-z0-9_+~-]+)*$"));
  QMimeDatabase mime_types;
  QStringList patterns;
  for (const QString& entry : accepted) {
    const QString type = entry.trimmed().toLower();
    if (kExtension.match(type).hasMatch()) {
      patterns << QLatin1Char('*') + type;
    } else if (type.endsWith(QStringLiteral("/*"))) {
      const QString family = type.chopped(1);
      for (const QMimeType& mime : mime_types.allMimeTypes()) {
        if (mime.name().startsWith(family))
          patterns << mime.globPatterns();
      }
    } else if (QMimeType mime = mime_types.mimeTypeForName(type);
               mime.isValid()) {
      patterns << mime.globPatterns();
    }
  }
  patterns.removeDuplicates();
  QStringList filters;
  if (!patterns.isEmpty()) {
    filters << QStringLiteral("Accepted files (%1)")
                   .arg(patterns.join(QLatin1Char(' ')));
  }
  filters << QStringLiteral("All files (*)");
  return filters;
}

}  // namespace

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

EnginePage::EnginePage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent),
      window_dialogs_(this),
      dialogs_(this, &window_dialogs_) {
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

bool EnginePage::acceptNavigationRequest(const QUrl& url,
                                         NavigationType type,
                                         bool is_main_frame) {
  // Chromium goes to another program only on the user's gesture, and Qt
  // asks here first, then hands on what it was allowed to.
  if (ExternalLinkKind(url) == ExternalLink::kShown)
    return true;
  if (on_external_link_)
    on_external_link_(url);
  return false;
}

void EnginePage::javaScriptAlert(const QUrl& security_origin,
                                 const QString& message) {
  dialogs_.Alert(security_origin, message);
}

bool EnginePage::javaScriptConfirm(const QUrl& security_origin,
                                   const QString& message) {
  // Qt asks the beforeunload question as a confirm too, marked by the
  // engine (qt_page_dialogs.h): whatever a page's confirm() says, it is a
  // confirm().
  if (!PageDialogs::IsLeaveQuestion(message))
    return dialogs_.Confirm(security_origin, message);
  bool proceed = dialogs_.AskToLeave();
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

QStringList EnginePage::chooseFiles(FileSelectionMode mode,
                                    const QStringList& old_files,
                                    const QStringList& accepted_mime_types) {
  // A window on its way out chooses nothing.
  if (window_dialogs_.closing())
    return {};
  if (before_file_dialog_)
    before_file_dialog_();
  auto* dialog = new QFileDialog(window_dialogs_.window());
  QString folder = LastChooserFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    folder = QDir::homePath();
  switch (mode) {
    case FileSelectOpen:
      dialog->setWindowTitle(QStringLiteral("Open File"));
      dialog->setFileMode(QFileDialog::ExistingFile);
      break;
    case FileSelectOpenMultiple:
      dialog->setWindowTitle(QStringLiteral("Open Files"));
      dialog->setFileMode(QFileDialog::ExistingFiles);
      break;
    case FileSelectUploadFolder:
      dialog->setWindowTitle(QStringLiteral("Select Folder to Upload"));
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly);
      break;
    case FileSelectSave:
      dialog->setWindowTitle(QStringLiteral("Save File"));
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->setFileMode(QFileDialog::AnyFile);
      // Its own question would be modal and hold the window's close
      // button; the engine asks below instead.
      dialog->setOption(QFileDialog::DontConfirmOverwrite);
      folder = QString::fromStdString(posix_engine::UserDownloadFolder());
      break;
  }
  if (mode != FileSelectUploadFolder)
    dialog->setNameFilters(NameFilters(accepted_mime_types));
  dialog->setDirectory(folder);
  // The page's name for a file to save is only a suggestion of a name.
  if (mode == FileSelectSave && !old_files.isEmpty())
    dialog->selectFile(QFileInfo(old_files.first()).fileName());

  QPointer<QFileDialog> answer(dialog);
  if (window_dialogs_.Exec(dialog) != QDialog::Accepted || !answer)
    return {};
  const QStringList chosen = answer->selectedFiles();
  LastChooserFolder() = answer->directory().absolutePath();
  if (mode == FileSelectSave && !chosen.isEmpty() &&
      QFileInfo::exists(chosen.first())) {
    QPointer<QMessageBox> replace(
        NewReplaceQuestion(chosen.first(), window_dialogs_.window()));
    window_dialogs_.Exec(replace);
    if (!replace || !AnsweredYes(*replace))
      return {};
  }
  return chosen;
}

}  // namespace qt_engine
