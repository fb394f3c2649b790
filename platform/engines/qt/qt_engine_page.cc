#include "platform/engines/qt/qt_engine_page.h"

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
    on_external_link_(url, !is_main_frame);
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
