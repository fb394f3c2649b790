#include "platform/engines/qt/qt_downloads.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/download_paths.h"
#include "platform/core/download_targets.h"
#include "platform/engines/qt/qt_window_dialogs.h"

namespace qt_engine {

namespace {

using cef_engine::BrowserId;
using cef_engine::DownloadId;
using posix_engine::PlaceFile;
using posix_engine::PlaceResult;
using posix_engine::UserDownloadFolder;
using State = cef_engine::DownloadInfo::State;

// The kind of run folder that holds the downloads on their way.
constexpr char kPartialDownloads[] = "downloads";

std::string Text(const QString& text) {
  return text.toStdString();
}

// The file system as the rules for a download's place see it. A broken
// link counts as taken: a file written there would land where it points.
cef_internal::DownloadFiles Files() {
  return {
      [](const std::string& path) {
        const QFileInfo info(QString::fromStdString(path));
        return info.exists() || info.isSymLink();
      },
      [](const std::string& path) {
        return QDir().mkdir(QString::fromStdString(path));
      },
  };
}

}  // namespace

Downloads::Downloads(cef_engine::EngineObserver* observer,
                     std::function<BrowserId(const QObject*)> browser_of_page,
                     std::function<WindowDialogs*(BrowserId)> dialogs_of)
    : observer_(observer),
      browser_of_page_(std::move(browser_of_page)),
      dialogs_of_(std::move(dialogs_of)),
      context_(std::make_unique<QObject>()),
      partial_folder_(kPartialDownloads) {
  posix_engine::RunFolder::RemoveLeftovers(kPartialDownloads);
}

Downloads::~Downloads() {
  const auto copying =
      std::count_if(placing_.begin(), placing_.end(),
                    [](const auto& placing) { return !placing.second->done; });
  if (copying) {
    std::fprintf(stderr, "varnholt: finishing saving %zu download(s).\n",
                 static_cast<size_t>(copying));
  }
  for (auto& [id, placing] : placing_)
    placing->thread.join();
  placing_.clear();
  // Their ends, still queued, go with the context.
  context_.reset();
  delete std::exchange(dialog_, nullptr);
  for (auto& [id, download] : downloads_) {
    delete download.notice.data();
    if (download.item && !download.item->isFinished())
      download.item->cancel();
  }
  downloads_.clear();
}

void Downloads::OnRequested(QWebEngineDownloadRequest* item) {
  const DownloadId id = item->id();
  const BrowserId browser = browser_of_page_(item->page());
  if (browser == 0 || downloads_.count(id)) {
    // No browser of ours asked for it (its page is gone).
    item->cancel();
    return;
  }
  std::string error;
  const std::string& folder = partial_folder_.Claim(&error);
  if (folder.empty()) {
    std::fprintf(stderr,
                 "varnholt: cannot download %s: found no folder to keep it "
                 "in until it is saved (%s).\n",
                 Text(item->url().toString(QUrl::FullyEncoded)).c_str(),
                 error.c_str());
    item->cancel();
    return;
  }

  KeepDialogSettingsPrivate();

  Download& download = downloads_[id];
  download.item = item;
  download.browser = browser;
  download.info.url = Text(item->url().toString(QUrl::FullyEncoded));
  download.info.suggested_name = item->suggestedFileName().toStdU16String();
  download.info.mime_type = Text(item->mimeType());
  // The bytes go to a name of our own in our own folder; the page's
  // suggestion plays no part in where they are written.
  item->setDownloadDirectory(QString::fromStdString(folder));
  QString partial_name = QString::number(id);
  if (item->isSavePageDownload()) {
    // The page itself, from the context menu's "Save page": one file with
    // everything in it (Qt's default, and what the name it suggests ends
    // in), never a page with a folder of its parts beside it, which could
    // not be moved into place as one file. Chromium writes a page saved
    // under a name without an extension to that name plus ".html", where
    // the move would not find it: the name has its extension already.
    item->setSavePageFormat(QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    partial_name += QStringLiteral(".mhtml");
  }
  item->setDownloadFileName(partial_name);

  QObject* context = context_.get();
  auto report = [this, id] { Report(id); };
  QObject::connect(item, &QWebEngineDownloadRequest::receivedBytesChanged,
                   context, report);
  QObject::connect(item, &QWebEngineDownloadRequest::totalBytesChanged, context,
                   report);
  QObject::connect(item, &QWebEngineDownloadRequest::isPausedChanged, context,
                   report);
  QObject::connect(item, &QWebEngineDownloadRequest::stateChanged, context,
                   [this, id] { OnStateChanged(id); });
  item->accept();

  observer_->OnDownloadRequested(browser, id, download.info);
}

void Downloads::Continue(DownloadId id,
                         const std::string& path,
                         bool show_dialog) {
  Download* download = Find(id);
  if (!download || download->answered)
    return;
  download->answered = true;
  const cef_internal::DownloadTarget target = cef_internal::DownloadTargetFor(
      path,
      cef_internal::SafeDownloadFileName(
          Text(QString::fromStdU16String(download->info.suggested_name)),
          download->info.url),
      UserDownloadFolder(), show_dialog, Files());
  if (target.ask) {
    download->name = QString::fromStdString(target.name);
    download->folder = QString::fromStdString(target.folder);
    asking_.push_back(id);
    ScheduleNextDialog();
    return;
  }
  // From the loop, as every report: the program hears nothing more while
  // it is still answering. A file that appears there meanwhile is still
  // not replaced: the move takes the next free name.
  QTimer::singleShot(0, context_.get(),
                     [this, id, to = QString::fromStdString(target.path)] {
                       SetTarget(id, to, /*may_replace=*/false);
                     });
}

void Downloads::Cancel(DownloadId id) {
  if (auto placing = placing_.find(id); placing != placing_.end()) {
    placing->second->stop = true;
    return;
  }
  Finish(id, State::kCanceled);
}

void Downloads::Pause(DownloadId id) {
  if (Download* download = Find(id); download && download->item)
    download->item->pause();
}

void Downloads::Resume(DownloadId id) {
  if (Download* download = Find(id); download && download->item)
    download->item->resume();
}

void Downloads::KeepDialogSettingsPrivate() {
  std::string error;
  const std::string& folder = partial_folder_.Claim(&error);
  if (folder.empty())
    return;
  // The file dialog keeps a history of the folders it saw in Qt's user
  // settings. This program keeps nothing between runs: they go to the
  // private folder, which goes when the program ends.
  const QString settings =
      QDir(QString::fromStdString(folder)).filePath(QStringLiteral("settings"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
}

Downloads::Download* Downloads::Find(DownloadId id) {
  auto it = downloads_.find(id);
  return it == downloads_.end() ? nullptr : &it->second;
}

void Downloads::OnStateChanged(DownloadId id) {
  Download* download = Find(id);
  if (!download || !download->item)
    return;
  QWebEngineDownloadRequest* item = download->item;
  switch (item->state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
      Report(id);
      return;
    case QWebEngineDownloadRequest::DownloadCompleted:
      download->data_complete = true;
      download->partial = Text(item->downloadFileName());
      // Complete for Chromium, not yet for the program: that waits until
      // the file is at its place.
      Report(id);
      PlaceIfReady(id);
      return;
    case QWebEngineDownloadRequest::DownloadInterrupted:
      std::fprintf(stderr, "varnholt: the download of %s failed: %s.\n",
                   download->info.url.c_str(),
                   Text(item->interruptReasonString()).c_str());
      Finish(id, State::kCanceled);
      return;
    case QWebEngineDownloadRequest::DownloadCancelled:
      Finish(id, State::kCanceled);
      return;
  }
}

// static
cef_engine::DownloadInfo Downloads::Snapshot(Download& download, State state) {
  cef_engine::DownloadInfo& info = download.info;
  if (download.item) {
    info.received_bytes = download.item->receivedBytes();
    info.total_bytes = download.item->totalBytes();
  }
  // The place is known to the program once the user has chosen it; a
  // cancelled download has none.
  info.full_path = state == State::kCanceled ? "" : Text(download.target);
  info.state = state;
  return info;
}

void Downloads::Report(DownloadId id) {
  Download* download = Find(id);
  if (download && download->answered && observer_) {
    observer_->OnDownloadUpdated(download->browser, id,
                                 Snapshot(*download, State::kInProgress));
  }
}

void Downloads::Finish(DownloadId id, State state) {
  auto it = downloads_.find(id);
  if (it == downloads_.end())
    return;
  Download download = std::move(it->second);
  downloads_.erase(it);
  std::erase(asking_, id);

  if (download.item && !download.item->isFinished())
    download.item->cancel();
  if (state != State::kComplete) {
    // Chromium removes its own partial file (named for the download, with
    // a suffix) when cancelled, but keeps one that was interrupted; a
    // finished one is ours to remove.
    partial_folder_.RemoveFiles(std::to_string(id));
  }
  if (QDialog* dialog = dialog_; dialog && dialog_download_ == id) {
    ReleaseDialog(dialog);
    dialog->close();
  }
  if (download.notice)
    download.notice->close();

  if (download.answered && observer_)
    observer_->OnDownloadUpdated(download.browser, id,
                                 Snapshot(download, state));
  ScheduleNextDialog();
}

void Downloads::PlaceIfReady(DownloadId id) {
  Download* download = Find(id);
  if (!download || !download->data_complete || download->target.isEmpty() ||
      placing_.count(id)) {
    return;
  }
  auto placing = std::make_unique<Placing>();
  Placing* const moving = placing.get();
  // The descriptor stays open as long as the manager, which joins the
  // thread before it goes; the thread gets copies of everything else.
  const int folder = partial_folder_.fd();
  QObject* const context = context_.get();
  moving->thread = std::thread(
      [this, id, folder, context, moving, name = download->partial,
       to = Text(download->target), replace = download->may_replace] {
        const PlaceResult result =
            PlaceFile(folder, name, to, replace, moving->stop);
        moving->done = true;
        QMetaObject::invokeMethod(
            context, [this, id, result] { OnPlaced(id, result); },
            Qt::QueuedConnection);
      });
  placing_.emplace(id, std::move(placing));
}

void Downloads::OnPlaced(DownloadId id, const PlaceResult& result) {
  if (auto placing = placing_.find(id); placing != placing_.end()) {
    placing->second->thread.join();
    placing_.erase(placing);
  }
  Download* download = Find(id);
  if (!download)
    return;
  if (result.error == ECANCELED) {
    Finish(id, State::kCanceled);
    return;
  }
  if (result.error) {
    ReportPlacingFailed(id,
                        QString::fromLocal8Bit(std::strerror(result.error)));
    return;
  }
  download->target = QString::fromStdString(result.path);
  download->partial.clear();
  Finish(id, State::kComplete);
}

void Downloads::ScheduleNextDialog() {
  if (next_dialog_scheduled_)
    return;
  next_dialog_scheduled_ = true;
  // From the loop: never inside a page's signal or a dialog's own ending.
  QTimer::singleShot(0, context_.get(), [this] {
    next_dialog_scheduled_ = false;
    ShowNextDialog();
  });
}

void Downloads::ShowNextDialog() {
  if (dialog_)
    return;
  while (!asking_.empty()) {
    const DownloadId id = asking_.front();
    asking_.pop_front();
    Download* download = Find(id);
    if (!download)
      continue;

    auto* dialog = new QFileDialog(WindowOf(download->browser),
                                   QStringLiteral("Save File"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Its own question would run a loop of its own and hold every window:
    // OnDialogDone asks instead.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // Where the program's answer put it (download_targets.h): a page has
    // no say in where the dialog starts. Where the user goes from there is
    // theirs to choose.
    dialog->setDirectory(download->folder.isEmpty()
                             ? QString::fromStdString(UserDownloadFolder())
                             : download->folder);
    dialog->selectFile(download->name);
    QObject::connect(dialog, &QFileDialog::finished, context_.get(),
                     [this, id, dialog](int result) {
                       if (!ReleaseDialog(dialog))
                         return;
                       const QStringList files = dialog->selectedFiles();
                       OnDialogDone(
                           id, result == QDialog::Accepted && !files.isEmpty()
                                   ? files.first()
                                   : QString());
                     });
    ShowDialog(dialog, id);
    return;
  }
}

void Downloads::ShowDialog(QDialog* dialog, DownloadId id) {
  dialog_ = dialog;
  dialog_download_ = id;
  // Gone with its window, unanswered: the download goes too.
  QObject::connect(dialog, &QObject::destroyed, context_.get(),
                   [this, id, dialog] {
                     if (ReleaseDialog(dialog))
                       Finish(id, State::kCanceled);
                   });
  Download* download = Find(id);
  Show(dialog, download ? download->browser : 0);
}

QWidget* Downloads::WindowOf(BrowserId browser) {
  WindowDialogs* dialogs = dialogs_of_(browser);
  return dialogs ? dialogs->window() : nullptr;
}

void Downloads::Show(QDialog* dialog, BrowserId browser) {
  // Not modal: its window keeps its close button, which dismisses it, and
  // the other windows go on as before.
  if (WindowDialogs* dialogs = dialogs_of_(browser)) {
    dialogs->Show(dialog);
    return;
  }
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::NonModal);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

bool Downloads::ReleaseDialog(const QDialog* dialog) {
  if (!dialog || dialog_ != dialog)
    return false;
  dialog_ = nullptr;
  dialog_download_ = 0;
  return true;
}

void Downloads::OnDialogDone(DownloadId id, const QString& chosen) {
  if (!Find(id))
    return;
  if (chosen.isEmpty()) {
    Finish(id, State::kCanceled);
  } else if (QFileInfo::exists(chosen)) {
    AskToReplace(id, chosen);
  } else {
    SetTarget(id, chosen, /*may_replace=*/false);
    ScheduleNextDialog();
  }
}

void Downloads::AskToReplace(DownloadId id, const QString& chosen) {
  Download* download = Find(id);
  QMessageBox* box = NewReplaceQuestion(chosen, WindowOf(download->browser));
  QObject::connect(box, &QMessageBox::finished, context_.get(),
                   [this, id, box, chosen] {
                     if (!ReleaseDialog(box))
                       return;
                     if (AnsweredYes(*box)) {
                       SetTarget(id, chosen, /*may_replace=*/true);
                       ScheduleNextDialog();
                       return;
                     }
                     // Back to the dialog, where the user was.
                     if (Download* asked = Find(id)) {
                       asked->name = QFileInfo(chosen).fileName();
                       asked->folder = QFileInfo(chosen).absolutePath();
                       AskAgain(id);
                     }
                   });
  ShowDialog(box, id);
}

void Downloads::SetTarget(DownloadId id,
                          const QString& target,
                          bool may_replace) {
  Download* download = Find(id);
  if (!download)
    return;
  download->target = target;
  download->may_replace = may_replace;
  Report(id);
  PlaceIfReady(id);
}

void Downloads::AskAgain(DownloadId id) {
  asking_.push_front(id);
  ScheduleNextDialog();
}

void Downloads::ReportPlacingFailed(DownloadId id, const QString& reason) {
  Download* download = Find(id);
  if (!download)
    return;
  const QString target = download->target;
  std::fprintf(stderr, "varnholt: could not save the download as %s: %s.\n",
               Text(target).c_str(), Text(reason).c_str());
  // The file stays in the private folder until the user finds a place
  // for it or gives up.
  download->target.clear();
  download->may_replace = false;
  download->name = QFileInfo(target).fileName();
  download->folder.clear();
  auto* box = new QMessageBox(
      QMessageBox::Warning, QStringLiteral("Download not saved"),
      QStringLiteral("The download could not be saved as \u201C%1\u201D.")
          .arg(target),
      QMessageBox::Ok, WindowOf(download->browser));
  box->setInformativeText(reason + QStringLiteral(". Choose another place."));
  download->notice = box;
  QObject::connect(box, &QMessageBox::finished, context_.get(), [this, id] {
    if (Find(id))
      AskAgain(id);
  });
  Show(box, download->browser);
}

}  // namespace qt_engine
