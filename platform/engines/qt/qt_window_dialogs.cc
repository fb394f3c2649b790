#include "platform/engines/qt/qt_window_dialogs.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <utility>

#include "platform/core/page_texts.h"

namespace qt_engine {

WindowDialogs::WindowDialogs(QWebEnginePage* page) : page_(page) {}

WindowDialogs::~WindowDialogs() {
  // Whatever is still open outlives the page with its window: it must not
  // report here any more.
  for (const Open& open : open_) {
    if (open.dialog)
      QObject::disconnect(open.dialog, nullptr, page_, nullptr);
  }
}

QWidget* WindowDialogs::window() const {
  QWebEngineView* view = QWebEngineView::forPage(page_);
  if (!view)
    return nullptr;
  // A view in no window yet is a hidden window of its own: a dialog on it
  // would open nowhere near the user's eyes.
  QWidget* window = view->window();
  return window->isVisible() ? window : nullptr;
}

bool WindowDialogs::Show(QDialog* dialog) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::NonModal);
  if (closing()) {
    QPointer<QDialog> guard(dialog);
    dialog->reject();
    // A dialog never shown may not close, so not delete itself, either.
    if (guard)
      guard->deleteLater();
    return false;
  }
  Track(dialog, OnClose::kDismiss);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return true;
}

int WindowDialogs::Exec(QDialog* dialog, OnClose on_close) {
  if (!gate_.MayShow(on_close)) {
    dialog->deleteLater();
    return QDialog::Rejected;
  }
  // Not modal to Qt, which would drop the window's close request; the
  // page's own input is cut off below instead.
  dialog->setWindowModality(Qt::NonModal);
  QEventLoop loop;
  QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
  QPointer<QDialog> guard(dialog);
  QPointer<QWebEnginePage> page(page_);
  Track(dialog, on_close);
  ++running_;
  HoldInput();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  loop.exec();

  if (!page) {
    // The page went while the dialog was open (not the engine's way: it
    // waits for AfterDialogs), and this object with it.
    delete guard;
    return QDialog::Rejected;
  }
  Untrack(dialog);
  --running_;
  ReleaseInput();
  const int result = guard ? guard->result() : QDialog::Rejected;
  if (guard) {
    guard->hide();
    guard->deleteLater();
  }
  if (!running())
    RunAfterDialogs();
  return result;
}

void WindowDialogs::OnCloseRequested() {
  Dismiss(/*all=*/false);
}

void WindowDialogs::SetClosing(bool closing) {
  gate_.SetClosing(closing);
  if (closing)
    Dismiss(/*all=*/false);
}

void WindowDialogs::OnPageGoing() {
  gate_.SetGone();
  Dismiss(/*all=*/true);
}

void WindowDialogs::HoldInput() {
  if (++input_holds_ != 1)
    return;
  if (QWebEngineView* view = QWebEngineView::forPage(page_))
    view->setEnabled(false);
}

void WindowDialogs::ReleaseInput() {
  if (input_holds_ == 0 || --input_holds_ != 0)
    return;
  if (QWebEngineView* view = QWebEngineView::forPage(page_)) {
    view->setEnabled(true);
    if (view->isActiveWindow())
      view->setFocus(Qt::OtherFocusReason);
  }
}

void WindowDialogs::AfterDialogs(std::function<void()> task) {
  if (running())
    after_dialogs_.push_back(std::move(task));
  else
    task();
}

void WindowDialogs::Track(QDialog* dialog, OnClose on_close) {
  open_.push_back(Open{dialog, on_close});
  auto untrack = [this, dialog] { Untrack(dialog); };
  QObject::connect(dialog, &QDialog::finished, page_, untrack);
  QObject::connect(dialog, &QObject::destroyed, page_, untrack);
}

void WindowDialogs::Untrack(const QDialog* dialog) {
  std::erase_if(open_, [dialog](const Open& open) {
    return !open.dialog || open.dialog == dialog;
  });
}

void WindowDialogs::Dismiss(bool all) {
  std::vector<QPointer<QDialog>> dismissed;
  for (const Open& open : open_) {
    if (open.dialog && cef_internal::DialogGate::Dismisses(open.on_close, all))
      dismissed.push_back(open.dialog);
  }
  // Each answer may open or close others: work on the list taken.
  for (const QPointer<QDialog>& dialog : dismissed) {
    if (dialog)
      dialog->reject();
  }
}

void WindowDialogs::RunAfterDialogs() {
  std::vector<std::function<void()>> tasks;
  tasks.swap(after_dialogs_);
  for (auto& task : tasks) {
    // From the event loop: the caller of the last Exec still runs inside
    // the Qt call that waited for its answer.
    QMetaObject::invokeMethod(page_, std::move(task), Qt::QueuedConnection);
  }
}

QMessageBox* NewReplaceQuestion(const QString& path, QWidget* parent) {
  auto* question = new QMessageBox(parent);
  question->setIcon(QMessageBox::Warning);
  question->setWindowTitle(
      QString::fromStdU16String(cef_internal::kReplaceQuestionTitle));
  question->setTextFormat(Qt::PlainText);
  question->setText(QString::fromStdU16String(cef_internal::ReplaceQuestionText(
      QFileInfo(path).fileName().toStdU16String())));
  question->addButton(
      QString::fromStdU16String(cef_internal::kReplaceYesButton),
      QMessageBox::YesRole);
  QPushButton* no = question->addButton(
      QString::fromStdU16String(cef_internal::kReplaceNoButton),
      QMessageBox::NoRole);
  question->setDefaultButton(no);
  question->setEscapeButton(no);
  return question;
}

bool AnsweredYes(const QMessageBox& question) {
  QAbstractButton* clicked = question.clickedButton();
  return clicked && question.buttonRole(clicked) == QMessageBox::YesRole;
}

}  // namespace qt_engine
