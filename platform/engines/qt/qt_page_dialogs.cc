#include "platform/engines/qt/qt_page_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>

#include "platform/core/page_texts.h"

namespace qt_engine {

namespace {

// Who speaks in a dialog: the page's site, as browsers name it.
QString Speaker(const QUrl& origin) {
  QString host = origin.host();
  if (host.isEmpty())
    return QStringLiteral("This page says");
  if (origin.port() != -1)
    host += QLatin1Char(':') + QString::number(origin.port());
  return host + QStringLiteral(" says");
}

QLabel* PlainLabel(const QString& text) {
  // A page's text is never markup here.
  auto* label = new QLabel();
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

PageDialogs::PageDialogs(QWebEnginePage* page) : page_(page) {}

PageDialogs::~PageDialogs() = default;

void PageDialogs::Alert(const QUrl& origin, const QString& message) {
  Run(Kind::kAlert, origin, message, nullptr);
}

bool PageDialogs::Confirm(const QUrl& origin, const QString& message) {
  return Run(Kind::kConfirm, origin, message, nullptr);
}

bool PageDialogs::Prompt(const QUrl& origin,
                         const QString& message,
                         const QString& default_text,
                         QString* text) {
  QString answer = default_text;
  if (!Run(Kind::kPrompt, origin, message, &answer))
    return false;
  if (text)
    *text = answer;
  return true;
}

bool PageDialogs::AskToLeave(const QString& message) {
  // A page the user silenced does not hold its window either.
  if (stopped_)
    return true;
  return Run(Kind::kLeave, QUrl(), message, nullptr);
}

void PageDialogs::OnNewDocument() {
  shown_ = 0;
  stopped_ = false;
}

void PageDialogs::SetClosing(bool closing) {
  closing_ = closing;
  if (closing && open_)
    open_->reject();
}

void PageDialogs::AfterDialogs(std::function<void()> task) {
  if (running())
    after_dialogs_.push_back(std::move(task));
  else
    task();
}

// static
QString PageDialogs::LeaveQuestionText() {
  return QCoreApplication::translate(
      "QWebEnginePage",
      "Are you sure you want to leave this page? Changes that you made may "
      "not be saved.");
}

bool PageDialogs::Run(Kind kind,
                      const QUrl& origin,
                      const QString& message,
                      QString* text) {
  if (kind != Kind::kLeave && (stopped_ || closing_))
    return false;
  ++shown_;
  const bool offer_stop = kind != Kind::kLeave && shown_ >= 2;

  QPointer<QWidget> view = QWebEngineView::forPage(page_);
  auto* dialog = new QDialog(view ? view->window() : nullptr);
  // Not modal to Qt: Qt drops close requests for a window that a modal
  // dialog blocks. The page's own input is cut off below instead.
  dialog->setWindowModality(Qt::NonModal);
  auto* layout = new QVBoxLayout(dialog);
  auto* buttons = new QDialogButtonBox();
  QLineEdit* field = nullptr;
  QCheckBox* stop = nullptr;
  if (kind == Kind::kLeave) {
    dialog->setWindowTitle(QStringLiteral("Leave site?"));
    auto* heading = PlainLabel(QStringLiteral("Leave site?"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(PlainLabel(message));
    QPushButton* leave = buttons->addButton(QStringLiteral("&Leave"),
                                            QDialogButtonBox::AcceptRole);
    QPushButton* stay = buttons->addButton(QStringLiteral("&Stay"),
                                           QDialogButtonBox::RejectRole);
    // Staying loses nothing, so a stray Enter stays.
    leave->setAutoDefault(false);
    stay->setDefault(true);
  } else {
    dialog->setWindowTitle(Speaker(origin));
    layout->addWidget(PlainLabel(message));
    if (kind == Kind::kPrompt) {
      field = new QLineEdit(text ? *text : QString());
      field->selectAll();
      layout->addWidget(field);
    }
    if (offer_stop) {
      stop = new QCheckBox(QString::fromUtf16(cef_internal::kStopDialogsLabel));
      layout->addWidget(stop);
    }
    buttons->setStandardButtons(
        kind == Kind::kAlert ? QDialogButtonBox::Ok
                             : QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  }
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog,
                   &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog,
                   &QDialog::reject);
  dialog->setMinimumWidth(360);

  QEventLoop loop;
  QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
  QPointer<QDialog> guard(dialog);
  QPointer<QWebEnginePage> page(page_);
  open_ = dialog;
  ++running_;
  // The page is paused until the answer; what the user does to it meanwhile
  // would reach it afterwards, out of place.
  if (view)
    view->setEnabled(false);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  if (field)
    field->setFocus();
  loop.exec();

  if (view) {
    view->setEnabled(true);
    if (view->isActiveWindow())
      view->setFocus(Qt::OtherFocusReason);
  }
  if (!page) {
    // The page went while the dialog was open (not the engine's way).
    delete guard;
    return false;
  }
  --running_;
  bool accepted = guard && guard->result() == QDialog::Accepted;
  if (guard) {
    if (stop && stop->isChecked())
      stopped_ = true;
    if (accepted && field && text)
      *text = field->text();
    guard->hide();
    guard->deleteLater();
  }
  if (!running())
    RunAfterDialogs();
  return accepted;
}

void PageDialogs::RunAfterDialogs() {
  std::vector<std::function<void()>> tasks;
  tasks.swap(after_dialogs_);
  for (auto& task : tasks) {
    // From the event loop: the dialog's caller still runs inside the
    // browser's task that asked for it.
    QMetaObject::invokeMethod(page_, std::move(task), Qt::QueuedConnection);
  }
}

}  // namespace qt_engine
