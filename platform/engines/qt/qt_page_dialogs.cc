/*
 * Answers a page's modal questions synchronously: the public calls all funnel into Run, which asks
 * the policy first and may answer without showing anything. Otherwise it builds a dialog for the
 * kind of question, waits in WindowDialogs::Exec and reports the result back to the policy. The
 * leave question is told apart from a confirm() by a process-wide mark, which a translator
 * substitutes for Qt's own text and IsLeaveQuestion compares. MarkLeaveQuestion therefore has to
 * run before a page can ask it.
 */
#include "platform/engines/qt/qt_page_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include "platform/core/page_texts.h"
#include "platform/engines/qt/qt_window_dialogs.h"

namespace qt_engine {

namespace {

using Decision = cef_internal::PageDialogPolicy::Decision;

// The text under which Qt 6.4 asks the beforeunload question, and the
// translation context it looks it up in.
constexpr char kLeaveContext[] = "QWebEnginePage";
// Compared byte for byte in translate(): if Qt's text differed at all, the question would keep its
// own words and count as an ordinary confirm().
constexpr char kLeaveSource[] =
    "Are you sure you want to leave this page? Changes that you made may not "
    "be saved.";

// This run's mark for the beforeunload question: random, never shown, and
// never given to a page.
const QString& LeaveMark() {
  // Built once, on first use, so the translator and IsLeaveQuestion see the same value for the
  // whole run.
  static const QString mark = [] {
    QString text = QStringLiteral("varnholt leave question ");
    QRandomGenerator* random = QRandomGenerator::system();
    // Four 32-bit numbers give 32 hex digits; padding keeps each at eight, so 0x1a2b becomes
    // "00001a2b".
    for (int i = 0; i < 4; ++i)
      text += QString::number(random->generate(), 16).rightJustified(8, u'0');
    return text;
  }();
  return mark;
}

// Translates Qt's beforeunload question, and nothing else, into the mark.
class LeaveQuestionTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;

  // QTranslator:
  QString translate(const char* context,
                    const char* source_text,
                    const char* disambiguation,
                    int n) const override {
    if (context && source_text && qstrcmp(context, kLeaveContext) == 0 &&
        qstrcmp(source_text, kLeaveSource) == 0) {
      return LeaveMark();
    }
    // A null string means "no translation here": Qt goes on to the next translator or to the
    // source text.
    return QString();
  }
  // No catalogue is loaded, so the base class would report this translator as empty.
  bool isEmpty() const override { return false; }
};

QLabel* PlainLabel(const QString& text) {
  // A page's text is never markup here.
  auto* label = new QLabel();
  // Set before the text: under the default AutoText, a message such as "<b>hi</b>" could be
  // rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QString Text(const char16_t* text) {
  return QString::fromUtf16(text);
}

}  // namespace

PageDialogs::PageDialogs(QWebEnginePage* page, WindowDialogs* window_dialogs)
    : page_(page), window_dialogs_(window_dialogs) {}

PageDialogs::~PageDialogs() = default;

void PageDialogs::Alert(const QUrl& security_origin, const QString& message) {
  Run(Kind::kAlert, security_origin, message, nullptr);
}

bool PageDialogs::Confirm(const QUrl& security_origin, const QString& message) {
  return Run(Kind::kConfirm, security_origin, message, nullptr);
}

bool PageDialogs::Prompt(const QUrl& security_origin,
                         const QString& message,
                         const QString& default_text,
                         QString* text) {
  // Works on a copy, so a cancelled prompt leaves the caller's |text| untouched. With default
  // "Ann", typing "Bob" and pressing OK yields "Bob".
  QString answer = default_text;
  if (!Run(Kind::kPrompt, security_origin, message, &answer))
    return false;
  if (text)
    *text = answer;
  return true;
}

bool PageDialogs::AskToLeave() {
  return Run(Kind::kLeave, QUrl(), QString(), nullptr);
}

// static
void PageDialogs::MarkLeaveQuestion() {
  // The static makes repeated calls install one translator only. The application becomes its
  // parent, so a first call before it exists could not be made good by a later one.
  static LeaveQuestionTranslator* translator = [] {
    auto* made = new LeaveQuestionTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(made);
    return made;
  }();
  (void)translator;
}

// static
bool PageDialogs::IsLeaveQuestion(const QString& message) {
  return message == LeaveMark();
}

bool PageDialogs::Run(Kind kind,
                      const QUrl& security_origin,
                      const QString& message,
                      QString* text) {
  // Refreshed on every call, because the window's closing state may have changed since the last
  // dialog.
  policy_.SetClosing(window_dialogs_->closing());
  const Decision decision = policy_.Admit(kind);
  if (decision == Decision::kCancel)
    return false;
  if (decision == Decision::kLeave)
    return true;

  auto* dialog = new QDialog(window_dialogs_->window());
  auto* layout = new QVBoxLayout(dialog);
  auto* buttons = new QDialogButtonBox();
  // These stay null for kinds without the widget, and turn null if the dialog is destroyed during
  // the wait.
  QPointer<QLineEdit> field;
  QPointer<QCheckBox> stop;
  if (kind == Kind::kLeave) {
    dialog->setWindowTitle(Text(cef_internal::kLeaveQuestionTitle));
    auto* heading = PlainLabel(Text(cef_internal::kLeaveQuestionTitle));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(PlainLabel(Text(cef_internal::kLeaveQuestionText)));
    QPushButton* leave = buttons->addButton(Text(cef_internal::kLeaveButton),
                                            QDialogButtonBox::AcceptRole);
    QPushButton* stay = buttons->addButton(Text(cef_internal::kStayButton),
                                           QDialogButtonBox::RejectRole);
    // Keeps Leave from becoming the default when it gains focus, so Enter still means Stay.
    leave->setAutoDefault(false);
    stay->setDefault(true);
  } else {
    const std::u16string speaker = cef_internal::DialogSpeaker(
        security_origin.toString(QUrl::FullyEncoded).toStdString(),
        page_->url().toString(QUrl::FullyEncoded).toStdString());
    dialog->setWindowTitle(QString::fromStdU16String(speaker));
    layout->addWidget(PlainLabel(message));
    if (kind == Kind::kPrompt) {
      field = new QLineEdit(text ? *text : QString());
      field->selectAll();
      layout->addWidget(field);
      // Typing goes there once the dialog is up.
      field->setFocus();
    }
    if (decision == Decision::kShowWithStop) {
      stop = new QCheckBox(Text(cef_internal::kStopDialogsLabel));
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

  // Exec runs a nested event loop in which the page can be deleted; only this local guard may be
  // consulted first afterwards, not a member.
  QPointer<QWebEnginePage> page(page_);
  const bool accepted =
      window_dialogs_->Exec(dialog, kind == Kind::kLeave
                                        ? WindowDialogs::OnClose::kKeep
                                        : WindowDialogs::OnClose::kDismiss) ==
      QDialog::Accepted;
  if (!page)
    return false;  // Gone with its page, and this object with it.
  policy_.OnAnswered(stop && stop->isChecked());
  if (accepted && field && text)
    *text = field->text();
  return accepted;
}

}  // namespace qt_engine
