#include "platform/engines/qt/qt_sign_in.h"

#include <QAuthenticator>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <map>
#include <string>
#include <utility>

#include "platform/core/origins.h"
#include "platform/core/sign_in.h"
#include "platform/engines/qt/qt_window_dialogs.h"

namespace qt_engine {

namespace {

using cef_internal::SignInChallenge;
using cef_internal::SignInPolicy;
using cef_internal::SignInTexts;

QString Text(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

QLabel* PlainLabel(const QString& text) {
  // The realm and the host are the server's words: never markup.
  auto* label = new QLabel();
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  return label;
}

// The dialog: who asks, what they call what they protect, a warning when
// the password would travel unencrypted, and the two fields.
class SignInDialog : public QDialog {
 public:
  SignInDialog(QWidget* parent, const SignInTexts& texts, const QString& user)
      : QDialog(parent) {
    setWindowTitle(Text(texts.caption));
    auto* layout = new QVBoxLayout(this);
    QLabel* heading = PlainLabel(Text(texts.heading));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    if (!texts.realm_line.empty())
      layout->addWidget(PlainLabel(Text(texts.realm_line)));
    if (!texts.warning.empty())
      layout->addWidget(PlainLabel(Text(texts.warning)));
    if (!texts.retry.empty()) {
      QLabel* retry = PlainLabel(Text(texts.retry));
      retry->setFont(bold);
      layout->addWidget(retry);
    }

    auto* form = new QFormLayout();
    user_ = new QLineEdit(user);
    password_ = new QLineEdit();
    password_->setEchoMode(QLineEdit::Password);
    auto* user_label = new QLabel(Text(texts.user_label));
    user_label->setBuddy(user_);
    auto* password_label = new QLabel(Text(texts.password_label));
    password_label->setBuddy(password_);
    form->addRow(user_label, user_);
    form->addRow(password_label, password_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox();
    sign_in_ = buttons->addButton(Text(texts.sign_in_button),
                                  QDialogButtonBox::AcceptRole);
    buttons->addButton(Text(texts.cancel_button), QDialogButtonBox::RejectRole);
    sign_in_->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* field : {user_, password_}) {
      // textEdited: typed, pasted or deleted by the user, not set by us.
      connect(field, &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        UpdateButton();
      });
    }
    UpdateButton();
    setMinimumWidth(380);
    // A user name given before: the password is what is missing.
    (user.isEmpty() ? user_ : password_)->setFocus(Qt::OtherFocusReason);
  }

  QString user() const { return user_->text(); }
  QString password() const { return password_->text(); }

  // QDialog:
  void accept() override {
    // Only what the user typed here (see CanSendCredentials), whatever
    // pressed the button: its mnemonic, Enter, or a click.
    if (sign_in_->isEnabled())
      QDialog::accept();
  }

 private:
  void UpdateButton() {
    sign_in_->setEnabled(cef_internal::CanSendCredentials(
        user_->text().toStdU16String(), password_->text().toStdU16String(),
        edited_));
  }

  QLineEdit* user_;
  QLineEdit* password_;
  QPushButton* sign_in_;
  // The user changed a field in this dialog.
  bool edited_ = false;
};

// What one page keeps between its sign-in requests; a child of the page.
class SignInState : public QObject {
 public:
  SignInState(QWebEnginePage* page, WindowDialogs* dialogs)
      : QObject(page), dialogs_(dialogs) {}

  void Answer(const SignInChallenge& challenge, QAuthenticator* authenticator) {
    policy_.SetClosing(dialogs_->closing());
    if (policy_.Admit(challenge) == SignInPolicy::Decision::kCancel) {
      *authenticator = QAuthenticator();
      return;
    }
    const std::string space = Space(challenge);
    auto* dialog = new SignInDialog(
        dialogs_->window(),
        cef_internal::SignInDialogTexts(challenge, policy_.attempt()),
        last_user_[space]);
    QPointer<SignInDialog> answer(dialog);
    QPointer<SignInState> self(this);
    const int result = dialogs_->Exec(dialog);
    if (!self) {
      // The page went meanwhile (not the engine's way); Qt sees the
      // authenticator no more.
      return;
    }
    if (result != QDialog::Accepted || !answer) {
      policy_.OnCancelled(challenge);
      *authenticator = QAuthenticator();
      return;
    }
    last_user_[space] = answer->user();
    authenticator->setUser(answer->user());
    authenticator->setPassword(answer->password());
  }

  void OnNewDocument() { policy_.OnNewDocument(); }

 private:
  // Who asks, and for what.
  static std::string Space(const SignInChallenge& challenge) {
    std::string space = challenge.proxy
                            ? "proxy " + challenge.proxy_host
                            : cef_internal::OriginKey(challenge.url);
    return space + '\n' +
           QString::fromStdU16String(challenge.realm).toStdString();
  }

  WindowDialogs* dialogs_;
  SignInPolicy policy_;
  // The user names typed, to offer again when the answer was refused.
  std::map<std::string, QString> last_user_;
};

}  // namespace

void WatchSignIn(QWebEnginePage* page, WindowDialogs* dialogs) {
  auto* state = new SignInState(page, dialogs);
  QObject::connect(
      page, &QWebEnginePage::authenticationRequired, state,
      [state](const QUrl& url, QAuthenticator* authenticator) {
        state->Answer({url.toString(QUrl::FullyEncoded).toStdString(), false,
                       std::string(), authenticator->realm().toStdU16String()},
                      authenticator);
      });
  QObject::connect(
      page, &QWebEnginePage::proxyAuthenticationRequired, state,
      [state](const QUrl& url, QAuthenticator* authenticator,
              const QString& proxy_host) {
        state->Answer(
            {url.toString(QUrl::FullyEncoded).toStdString(), true,
             proxy_host.toStdString(), authenticator->realm().toStdU16String()},
            authenticator);
      });
  QObject::connect(
      page, &QWebEnginePage::loadingChanged, state,
      [state](const QWebEngineLoadingInfo& info) {
        // The page or the refusal shown: a new document.
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
            info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
          state->OnNewDocument();
        }
      });
}

}  // namespace qt_engine
