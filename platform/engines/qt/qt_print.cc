#include "platform/engines/qt/qt_print.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "platform/core/download_paths.h"
#include "platform/engines/posix/private_files.h"
#include "platform/engines/qt/qt_engine_page.h"
#include "platform/engines/qt/qt_top_level_window.h"

namespace qt_engine {

namespace {

using cef_engine::BrowserId;
using posix_engine::FreePath;
using posix_engine::UserDownloadFolder;

const QString kPdfSuffix = QStringLiteral(".pdf");

// The last page the dialog lets the user ask for.
constexpr int kMaxPage = 9999;

// The name a page is printed to a file under: its title, else its host,
// made a plain file name, ending in ".pdf".
QString PrintFileName(const QString& title, const QUrl& url) {
  for (QString text : {title.trimmed(), url.host()}) {
    // A title often holds a '/' ("Invoice 12/2024"), which would make only
    // its last part the name.
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (!text.endsWith(kPdfSuffix, Qt::CaseInsensitive))
      text += kPdfSuffix;
    const QString name = QString::fromStdString(
        cef_internal::SafeDownloadFileName(text.toStdString(), ""));
    if (name.size() > kPdfSuffix.size() &&
        name.endsWith(kPdfSuffix, Qt::CaseInsensitive)) {
      return name;
    }
  }
  return QStringLiteral("page.pdf");
}

// Ctrl+P that reaches a window: the page did not take it (Qt WebEngine
// hands a key the page left alone to the view's parent), or another part of
// the window did not.
class PrintKeyFilter : public QObject {
 public:
  // Owned by |window|. |alive| is the print manager's context: the filter
  // does nothing once it is gone.
  PrintKeyFilter(QWidget* window, QObject* alive, std::function<void()> print)
      : QObject(window), alive_(alive), print_(std::move(print)) {}

  // QObject:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != parent() || event->type() != QEvent::KeyPress || !alive_)
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->matches(QKeySequence::Print))
      return false;
    // A held key asks once.
    if (!key->isAutoRepeat())
      print_();
    return true;
  }

 private:
  QPointer<QObject> alive_;
  std::function<void()> print_;
};

// The permissions a new file of the process gets (0666 less its umask),
// read without changing the umask, which other threads create files under.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return 0666 &
             ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 0644;
}

// Chromium writes a printed file for its owner alone (0600); the file the
// user printed to gets what the user's other new files get, downloads
// among them. The file is the one just written: a link put in its place
// meanwhile is not followed.
void GiveUsualPermissions(const QString& path) {
  const int fd = open(QFile::encodeName(path).constData(),
                      O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_uid == geteuid()) {
    fchmod(fd, NewFileMode());
  }
  close(fd);
}

}  // namespace

PrintManager::PrintManager(std::function<QWebEngineView*(BrowserId)> view_of,
                           std::function<void()> before_dialog)
    : view_of_(std::move(view_of)),
      before_dialog_(std::move(before_dialog)),
      context_(std::make_unique<QObject>()) {}

PrintManager::~PrintManager() {
  context_.reset();
  for (auto& [id, job] : jobs_) {
    delete job.dialog.data();
    job.watch.reset();
    // Qt may still draw on the printer of an abandoned job, in its own
    // thread, until the process ends.
    if (job.running)
      (void)job.printer.release();
  }
  jobs_.clear();
  for (QPointer<QMessageBox>& notice : notices_)
    delete notice.data();
}

void PrintManager::WatchKeys(QWidget* window,
                             std::function<BrowserId()> shown) {
  window->installEventFilter(
      new PrintKeyFilter(window, context_.get(), [this, shown] {
        if (BrowserId browser = shown())
          Print(browser);
      }));
}

void PrintManager::Print(BrowserId browser) {
  QWebEngineView* view = view_of_(browser);
  auto* page = view ? dynamic_cast<EnginePage*>(view->page()) : nullptr;
  // Only a page shown in a window (not the panel of a stopped one) prints.
  QWidget* window = page ? page->window_dialogs().window() : nullptr;
  if (!window || !view->isVisible())
    return;
  Job& job = jobs_[browser];
  if (job.released)
    return;
  if (job.asking) {
    job.asking->raise();
    job.asking->activateWindow();
    return;
  }
  if (job.running) {
    job.again = true;
    return;
  }
  if (before_dialog_)
    before_dialog_();
  job.printer = MakePrinter(view);
  job.view = view;
  auto* dialog = new QPrintDialog(job.printer.get(), window);
  dialog->setOptions(QAbstractPrintDialog::PrintToFile |
                     QAbstractPrintDialog::PrintPageRange |
                     QAbstractPrintDialog::PrintCollateCopies |
                     QAbstractPrintDialog::PrintShowPageSize);
  // How many pages there are is known once printed: any may be asked for.
  dialog->setMinMax(1, kMaxPage);
  job.dialog = dialog;
  job.asking = dialog;
  QObject::connect(dialog, &QDialog::finished, context_.get(),
                   [this, browser, dialog](int result) {
                     Job* asked = Find(browser);
                     if (asked && asked->asking == dialog)
                       OnDialogDone(browser, result == QDialog::Accepted);
                   });
  // Deleted unanswered with its window.
  QObject::connect(dialog, &QObject::destroyed, context_.get(),
                   [this, browser, dialog] {
                     Job* asked = Find(browser);
                     if (!asked || asked->asking != dialog)
                       return;
                     asked->dialog = nullptr;
                     OnDialogDone(browser, false);
                   });
  // The page takes no input while the dialog is open, as under a modal one.
  page->window_dialogs().HoldInput();
  // A close request on the window dismisses it; while the window closes it
  // is answered at once, as cancelled.
  page->window_dialogs().Show(dialog);
}

void PrintManager::AfterPrint(BrowserId browser, std::function<void()> task) {
  Job* job = Find(browser);
  if (job && (job->asking || job->running) && !job->released)
    job->after.push_back(std::move(task));
  else
    task();
}

void PrintManager::Release(BrowserId browser, std::function<void()> dispose) {
  Job* job = Find(browser);
  if (!job) {
    dispose();
    return;
  }
  job->released = true;
  job->after.clear();
  job->dispose = std::move(dispose);
  if (job->asking)
    job->asking->reject();
  Settle(browser);
}

void PrintManager::FinishJobs(std::chrono::milliseconds timeout) {
  if (!AnyRunning())
    return;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [this, &loop] {
    if (!AnyRunning())
      loop.quit();
  });
  check.start(50);
  QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
  loop.exec();
  if (AnyRunning()) {
    std::fprintf(stderr,
                 "varnholt: a print job did not finish within %lld s; it is "
                 "abandoned.\n",
                 static_cast<long long>(timeout.count() / 1000));
  }
}

PrintManager::Job* PrintManager::Find(BrowserId browser) {
  auto it = jobs_.find(browser);
  return it == jobs_.end() ? nullptr : &it->second;
}

std::unique_ptr<QPrinter> PrintManager::MakePrinter(
    QWebEngineView* view) const {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  const QString name = PrintFileName(view->title(), view->url());
  // The job's name at the printer, and the file name Qt's dialog offers
  // for "Print to File" when none is set.
  printer->setDocName(name.chopped(kPdfSuffix.size()));
  if (!last_printer_.isEmpty()) {
    printer->setPrinterName(last_printer_);
  } else if (!last_folder_.isEmpty() ||
             QPrinterInfo::availablePrinterNames().isEmpty()) {
    // A file it is (or was last time): where the user finds what was saved,
    // under a name that replaces nothing. Setting a file also makes the
    // dialog offer "Print to File" first, so not while there are printers
    // that the user has not passed over.
    const QString folder = last_folder_.isEmpty()
                               ? QString::fromStdString(UserDownloadFolder())
                               : last_folder_;
    printer->setOutputFileName(QString::fromStdString(
        FreePath(QDir(folder).filePath(name).toStdString())));
  }
  return printer;
}

void PrintManager::OnDialogDone(BrowserId browser, bool accepted) {
  Job* job = Find(browser);
  if (!job)
    return;
  job->asking = nullptr;
  if (QWebEngineView* view = job->view) {
    // Another dialog that the page waits on may still hold it.
    if (auto* page = dynamic_cast<EnginePage*>(view->page()))
      page->window_dialogs().ReleaseInput();
  }
  if (!accepted || job->released || !job->view) {
    Settle(browser);
    return;
  }
  QPrinter* printer = job->printer.get();
  if (printer->outputFormat() == QPrinter::PdfFormat) {
    last_folder_ = QFileInfo(printer->outputFileName()).absolutePath();
    last_printer_.clear();
  } else {
    last_printer_ = printer->printerName();
    last_folder_.clear();
  }
  Start(browser);
}

void PrintManager::Start(BrowserId browser) {
  Job* job = Find(browser);
  QWebEngineView* view = job ? job->view.data() : nullptr;
  if (!view) {
    Settle(browser);
    return;
  }
  job->running = true;
  job->watch = std::make_unique<QObject>();
  QObject* watch = job->watch.get();
  QPrinter* printer = job->printer.get();
  QWebEnginePage* page = view->page();
  // A renderer that ends meanwhile finishes no job.
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, watch,
                   [this, browser] { OnJobDone(browser, false); });
  if (printer->outputFormat() == QPrinter::PdfFormat) {
    const QString path = printer->outputFileName();
    QObject::connect(page, &QWebEnginePage::pdfPrintingFinished, watch,
                     [this, browser, path](const QString& file, bool success) {
                       if (file != path)
                         return;
                       if (success)
                         GiveUsualPermissions(path);
                       OnJobDone(browser, success);
                     });
    if (path.isEmpty()) {
      QTimer::singleShot(0, watch,
                         [this, browser] { OnJobDone(browser, false); });
      return;
    }
    // Chromium writes its own PDF, text and all.
    page->printToPdf(path, printer->pageLayout(), printer->pageRanges());
  } else {
    QObject::connect(
        view, &QWebEngineView::printFinished, watch,
        [this, browser](bool success) { OnJobDone(browser, success); });
    view->print(printer);
  }
}

void PrintManager::OnJobDone(BrowserId browser, bool success) {
  Job* job = Find(browser);
  if (!job || !job->running)
    return;
  job->running = false;
  // Cuts the job's connections; it may be running one of them now.
  job->watch.release()->deleteLater();
  if (!success) {
    QPrinter* printer = job->printer.get();
    ReportFailure(job->released ? nullptr : job->view.data(),
                  printer->outputFormat() == QPrinter::PdfFormat
                      ? printer->outputFileName()
                      : printer->printerName());
  }
  Settle(browser);
}

void PrintManager::ReportFailure(QWebEngineView* view, const QString& where) {
  std::fprintf(stderr, "varnholt: could not print the page to %s.\n",
               where.toLocal8Bit().constData());
  QWidget* window = view && view->parentWidget() ? view->window() : nullptr;
  auto* box = new QMessageBox(
      QMessageBox::Warning, QStringLiteral("Print"),
      QStringLiteral("The page could not be printed to \u201C%1\u201D.")
          .arg(where),
      QMessageBox::Ok, window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  std::erase_if(notices_,
                [](const QPointer<QMessageBox>& notice) { return !notice; });
  notices_.push_back(box);
  box->show();
}

void PrintManager::Settle(BrowserId browser) {
  auto it = jobs_.find(browser);
  if (it == jobs_.end() || it->second.asking || it->second.running)
    return;
  Job job = std::move(it->second);
  jobs_.erase(it);
  if (job.dialog && job.printer) {
    // The dialog goes later (it deletes itself once closed) and may still
    // look at its printer until then.
    QObject::connect(job.dialog.data(), &QObject::destroyed,
                     [printer = job.printer.release()] { delete printer; });
  }
  if (job.released) {
    if (job.dispose)
      job.dispose();
    return;
  }
  for (auto& task : job.after)
    QTimer::singleShot(0, context_.get(), std::move(task));
  if (job.again) {
    QTimer::singleShot(0, context_.get(), [this, browser] { Print(browser); });
  }
}

bool PrintManager::AnyRunning() const {
  for (const auto& [id, job] : jobs_) {
    if (job.running)
      return true;
  }
  return false;
}

}  // namespace qt_engine
