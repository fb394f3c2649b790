// Downloads of the Qt engine. Qt WebEngine cancels a download that is not
// accepted before its request signal returns, and a save dialog run inside
// that signal would stop every page of the process until it closed. So a
// download is accepted at once into a private folder of this process (a
// posix_engine::RunFolder), the framework answers in its own time, the
// save dialog opens without a loop of its own, one at a time, and the
// finished file is moved to the place the user chose (or deleted if the
// user cancelled).
//
// Moving the file may mean copying it to another file system, which takes
// as long as the file is large: that runs on a thread of its own per
// download (PlaceFile touches nothing but the files), and its end comes
// back to the UI thread through the loop, so the observer hears of every
// download on the UI thread alone.

#ifndef PLATFORM_ENGINES_QT_QT_DOWNLOADS_H_
#define PLATFORM_ENGINES_QT_QT_DOWNLOADS_H_

#include <QPointer>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/engines/posix/private_files.h"

class QDialog;
class QMessageBox;
class QObject;
class QWebEngineDownloadRequest;
class QWidget;

namespace qt_engine {

class WindowDialogs;

class Downloads {
 public:
  // |browser_of_page| names the browser that shows a page (0: none of
  // ours); |dialogs_of| the dialogs of the window that shows a browser
  // (null: none), through which every dialog of a download is shown.
  // Removes what earlier runs that were killed left behind.
  Downloads(
      cef_engine::EngineObserver* observer,
      std::function<cef_engine::BrowserId(const QObject*)> browser_of_page,
      std::function<WindowDialogs*(cef_engine::BrowserId)> dialogs_of);
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;
  // Cancels every download without further reports and removes the
  // private folder. A file that is being copied to its place is finished
  // first: the user chose that place for it.
  ~Downloads();

  // A page asked for a download (the profile's downloadRequested): starts
  // it into the private folder and tells the observer.
  void OnRequested(QWebEngineDownloadRequest* item);

  // The framework's answer: the file goes where |path| says, or, with
  // |show_dialog|, where the user puts it in a save dialog that opens
  // there (cef_internal::DownloadTargetFor decides both).
  void Continue(cef_engine::DownloadId id,
                const std::string& path,
                bool show_dialog);
  // Ends the download; one being moved to its place ends once the move
  // has stopped, as cancelled, or as complete if it was done first.
  void Cancel(cef_engine::DownloadId id);
  void Pause(cef_engine::DownloadId id);
  void Resume(cef_engine::DownloadId id);

  // Makes file dialogs keep what they saw (Qt's user settings) in the
  // private folder, which goes when the program ends: the program keeps
  // nothing between runs. Before any file dialog is shown.
  void KeepDialogSettingsPrivate();

 private:
  struct Download {
    // Owned by the profile; gone once the download has ended.
    QPointer<QWebEngineDownloadRequest> item;
    cef_engine::BrowserId browser = 0;
    cef_engine::DownloadInfo info;
    // The framework answered: progress is reported from then on.
    bool answered = false;
    // The name the save dialog offers, and the folder it opens in (empty:
    // the user's downloads folder).
    QString name;
    QString folder;
    // Where the file goes; empty while the user has not said.
    QString target;
    // The user agreed to replace a file at |target|.
    bool may_replace = false;
    // The whole file is in the private folder, named |partial| there.
    bool data_complete = false;
    std::string partial;
    // The message that the file could not be put at its place, while shown.
    QPointer<QMessageBox> notice;
  };

  Download* Find(cef_engine::DownloadId id);
  // The download as the observer hears of it, brought up to date.
  static cef_engine::DownloadInfo Snapshot(
      Download& download,
      cef_engine::DownloadInfo::State state);
  void OnStateChanged(cef_engine::DownloadId id);
  // Reports the download's progress once the framework has answered.
  void Report(cef_engine::DownloadId id);
  // Ends the download in |state|: stops Chromium, removes what is left in
  // the private folder and any dialog of its, and tells the observer.
  void Finish(cef_engine::DownloadId id, cef_engine::DownloadInfo::State state);
  // Starts moving the file to its target once both are known.
  void PlaceIfReady(cef_engine::DownloadId id);
  // The move of |id| ended, with |result|.
  void OnPlaced(cef_engine::DownloadId id,
                const posix_engine::PlaceResult& result);
  // Shows the next save dialog from the loop, once no other is shown.
  void ScheduleNextDialog();
  void ShowNextDialog();
  // Makes |dialog| the one shown, for |id|: closed with the download, and
  // the download cancelled if it goes unanswered with its window (or
  // dismissed when the window is closed).
  void ShowDialog(QDialog* dialog, cef_engine::DownloadId id);
  // The parent of a dialog of |browser|'s downloads (null: none).
  QWidget* WindowOf(cef_engine::BrowserId browser);
  // Shows a dialog of |browser|'s downloads through its window's dialogs.
  void Show(QDialog* dialog, cef_engine::BrowserId browser);
  // Whether |dialog| is the one shown; if so, it is no longer: the next
  // may be shown.
  bool ReleaseDialog(const QDialog* dialog);
  // The save dialog of |id| was answered (|chosen| empty: cancelled).
  void OnDialogDone(cef_engine::DownloadId id, const QString& chosen);
  // Asks whether |chosen|, which exists, may be replaced.
  void AskToReplace(cef_engine::DownloadId id, const QString& chosen);
  // The place of |id| is |target|: moves the file there once it is whole.
  void SetTarget(cef_engine::DownloadId id,
                 const QString& target,
                 bool may_replace);
  // Puts |id| first in line for the save dialog again.
  void AskAgain(cef_engine::DownloadId id);
  // Tells the user the file could not be put at its target, then asks again.
  void ReportPlacingFailed(cef_engine::DownloadId id, const QString& reason);

  cef_engine::EngineObserver* observer_;
  std::function<cef_engine::BrowserId(const QObject*)> browser_of_page_;
  std::function<WindowDialogs*(cef_engine::BrowserId)> dialogs_of_;
  // Context of the connections to Qt's objects: deleting it cuts them.
  std::unique_ptr<QObject> context_;
  // Where downloads are written until they go to their place.
  posix_engine::RunFolder partial_folder_;
  std::map<cef_engine::DownloadId, Download> downloads_;
  // A file on its way to its place: the thread that moves it, and the
  // request to stop. Joined once its end has come back to the loop (or
  // when the manager goes).
  struct Placing {
    std::thread thread;
    std::atomic<bool> stop{false};
    // The thread has nothing left to do but end.
    std::atomic<bool> done{false};
  };
  std::map<cef_engine::DownloadId, std::unique_ptr<Placing>> placing_;
  // Downloads waiting for their save dialog, first come first asked.
  std::deque<cef_engine::DownloadId> asking_;
  // The one save dialog, or its question whether to replace a file, that
  // is shown (it deletes itself when closed; every way it ends clears
  // this), and its download.
  QDialog* dialog_ = nullptr;
  cef_engine::DownloadId dialog_download_ = 0;
  bool next_dialog_scheduled_ = false;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_DOWNLOADS_H_
