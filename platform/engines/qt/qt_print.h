// Printing in the Qt engine: a page's window.print() and Ctrl+P in its
// window open a print dialog for that window, with the system's printers
// and "Print to File (PDF)", which works on a machine without a printer.
//
// What Qt WebEngine 6.4 allows, and what follows:
// - Chromium's renderer keeps a page's print() waiting for the browser's
//   answer, but Qt answers at once and posts printRequested to its own
//   event loop: print() returns within a few milliseconds whatever is done
//   with the signal (measured 2-4 ms, also with a dialog run in a nested
//   loop, which held neither the page nor any other). So the dialog opens
//   without a loop of its own and the page goes on at once; a page that
//   then closes itself (`print(); close();`, common in windows opened for
//   printing) closes once its print is settled (AfterPrint).
// - The page is printed as it is when the user answers the dialog, with
//   its print style sheet; its beforeprint and afterprint events come
//   around that rendering.
// - To a file, Chromium writes its own PDF of the page (printToPdf), which
//   keeps the text: it can be searched and copied from. To a printer, Qt
//   draws Chromium's PDF as images at the printer's resolution, in a
//   thread of its own (QWebEngineView::print).
// - Ctrl+P reaches the page first, as in Chromium: a page that handles the
//   key itself keeps it; otherwise Qt hands the key to the window, where
//   the engine prints.
// - Qt's default context menu has no Print entry.
// - The dialog is one of the window's dialogs (WindowDialogs), which a
//   close request dismisses; the page takes no input while it is open. The
//   questions that Qt's dialog asks itself before it accepts (a file that
//   exists, a folder that cannot be written) are modal to Qt, and a close
//   request gets past them too (qt_blocked_close.h).

#ifndef PLATFORM_ENGINES_QT_QT_PRINT_H_
#define PLATFORM_ENGINES_QT_QT_PRINT_H_

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/engine.h"

class QMessageBox;
class QObject;
class QPrintDialog;
class QPrinter;
class QWebEngineView;
class QWidget;

namespace qt_engine {

class PrintManager {
 public:
  // |view_of| answers the view that shows a browser (null: none);
  // |before_dialog| runs before a print dialog opens (it may open a file
  // dialog, which keeps what it saw in Qt's user settings).
  PrintManager(std::function<QWebEngineView*(cef_engine::BrowserId)> view_of,
               std::function<void()> before_dialog);
  PrintManager(const PrintManager&) = delete;
  PrintManager& operator=(const PrintManager&) = delete;
  // Closes the open dialogs; jobs still running are abandoned (FinishJobs
  // waits for them first).
  ~PrintManager();

  // Ctrl+P in |window| that its page left alone prints the browser that
  // |shown| answers (0: none). The watch ends with the window.
  void WatchKeys(QWidget* window, std::function<cef_engine::BrowserId()> shown);

  // Opens the print dialog for the page of |browser| (its window.print(),
  // or Ctrl+P), or raises the one that is open.
  void Print(cef_engine::BrowserId browser);

  // Runs |task| once |browser| has neither a print dialog open nor a job
  // running (then from the event loop); now when it has neither.
  void AfterPrint(cef_engine::BrowserId browser, std::function<void()> task);

  // |browser| is going: its dialog closes unanswered and the tasks waiting
  // for its print are dropped. |dispose| runs once a job that is running
  // has ended (the view must live until then); now when none runs.
  void Release(cef_engine::BrowserId browser, std::function<void()> dispose);

  // Runs the event loop until no job runs, at most |timeout|: what the
  // user sent to print is not lost when the program ends. Called outside
  // the message loop.
  void FinishJobs(std::chrono::milliseconds timeout);

 private:
  // The print of one browser: its dialog, then its job.
  struct Job {
    std::unique_ptr<QPrinter> printer;
    // Lives until it has deleted itself, some time after it was answered.
    QPointer<QPrintDialog> dialog;
    // The dialog while it is shown and not answered yet.
    QPrintDialog* asking = nullptr;
    // The view printed from.
    QPointer<QWebEngineView> view;
    bool running = false;
    // Context of the running job's connections.
    std::unique_ptr<QObject> watch;
    // The page asked to print again while the job ran.
    bool again = false;
    std::vector<std::function<void()>> after;
    // Set by Release: the browser is gone, the job ends on its own.
    std::function<void()> dispose;
    bool released = false;
  };

  Job* Find(cef_engine::BrowserId browser);
  // A printer for |view|'s page, set up as the user printed last.
  std::unique_ptr<QPrinter> MakePrinter(QWebEngineView* view) const;
  // The dialog of |browser| was answered (or dismissed).
  void OnDialogDone(cef_engine::BrowserId browser, bool accepted);
  // Starts the job of |browser| on the printer its dialog set up.
  void Start(cef_engine::BrowserId browser);
  void OnJobDone(cef_engine::BrowserId browser, bool success);
  // Tells the user that the page of |view| could not be printed to |where|.
  void ReportFailure(QWebEngineView* view, const QString& where);
  // Forgets the print of |browser| once it has neither dialog nor job, and
  // hands on what waited for it.
  void Settle(cef_engine::BrowserId browser);
  bool AnyRunning() const;

  std::function<QWebEngineView*(cef_engine::BrowserId)> view_of_;
  std::function<void()> before_dialog_;
  // Context of the connections to Qt's objects: deleting it cuts them.
  std::unique_ptr<QObject> context_;
  std::map<cef_engine::BrowserId, Job> jobs_;
  // The user's last choice, offered again: a printer, or a folder for
  // files.
  QString last_printer_;
  QString last_folder_;
  std::vector<QPointer<QMessageBox>> notices_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_PRINT_H_
