#include "platform/engines/qt/qt_engine.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/core/origins.h"
#include "platform/core/page_texts.h"
#include "platform/core/sandbox_choice.h"
#include "platform/core/window_placement.h"
#include "platform/engines/qt/qt_blocked_close.h"
#include "platform/engines/qt/qt_clipboard.h"
#include "platform/engines/qt/qt_engine_page.h"
#include "platform/engines/qt/qt_external_links.h"
#include "platform/engines/qt/qt_notifications.h"
#include "platform/engines/qt/qt_permissions.h"
#include "platform/engines/qt/qt_print.h"
#include "platform/engines/qt/qt_process.h"
#include "platform/engines/qt/qt_profile.h"
#include "platform/engines/qt/qt_sandbox.h"
#include "platform/engines/qt/qt_shortcuts.h"
#include "platform/engines/qt/qt_switches.h"
#include "platform/engines/qt/qt_top_level_window.h"
#include "platform/engines/qt/qt_urls.h"

namespace cef_engine {

std::unique_ptr<Engine> CreateEngine() {
  return std::make_unique<qt_engine::QtEngine>();
}

bool StartsHelperProcesses() {
  return true;
}

// Qt scales its windows with the display itself.
void EnableHighDpiSupport() {}

}  // namespace cef_engine

namespace qt_engine {

namespace {

using cef_engine::BrowserId;
using cef_engine::DownloadId;
using cef_engine::FrameId;
using cef_engine::kMainFrameId;
using cef_engine::WindowId;

// How long the end of the program waits for print jobs the user started.
constexpr std::chrono::seconds kPrintJobsAtExit(60);

std::string ProgramName(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty())
    return "varnholt";
  size_t slash = argv[0].rfind('/');
  return slash == std::string::npos ? argv[0] : argv[0].substr(slash + 1);
}

cef_engine::ScreenRect ScreenRectOf(const QRect& rect) {
  return cef_engine::ScreenRect{rect.x(), rect.y(), rect.width(),
                                rect.height()};
}

// The frame that the window manager put around |widget| (none before it
// is shown).
cef_engine::FrameInsets FrameAround(const QWidget& widget) {
  const QRect outer = widget.frameGeometry();
  const QRect inner = widget.geometry();
  return cef_engine::FrameInsets{
      inner.left() - outer.left(), inner.top() - outer.top(),
      outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

}  // namespace

QtEngine::QtEngine() = default;

QtEngine::~QtEngine() = default;

int QtEngine::RunSubprocess(const std::vector<std::string>& argv,
                            const std::string& role) {
  return RunHelperProcess(argv, role);
}

cef_engine::StartResult QtEngine::Initialize(
    const cef_engine::InitParams& params,
    cef_engine::EngineObserver* observer) {
  if (application_)
    return cef_engine::StartResult::kUnavailable;
  const std::string program = ProgramName(params.argv);

  std::string message;
  if (!CanReachDisplay(&message)) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return cef_engine::StartResult::kUnavailable;
  }

  SandboxDecision sandbox = DecideSandbox(
      params.no_sandbox, params.no_sandbox_switch, geteuid() == 0);
  switch (sandbox.action) {
    case SandboxDecision::Action::kRefuse:
      // Chromium would abort with a crash report; stop cleanly instead.
      std::fprintf(stderr, "%s: %s\n", program.c_str(),
                   sandbox.message.c_str());
      std::fflush(stderr);
      return cef_engine::StartResult::kRefused;
    case SandboxDecision::Action::kUnsandboxed:
      std::fprintf(stderr, "%s: %s\n", program.c_str(),
                   sandbox.message.c_str());
      setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
      break;
    case SandboxDecision::Action::kSandboxed:
      break;
  }

  // Chromium starts its helpers from this executable, which hands them to
  // the engine through the framework's sub-process path.
  std::string executable = CurrentExecutablePath();
  if (!executable.empty())
    setenv("QTWEBENGINEPROCESS_PATH", executable.c_str(), 1);
  if (params.remote_debugging_port > 0 &&
      !std::getenv("QTWEBENGINE_REMOTE_DEBUGGING")) {
    std::string where =
        "127.0.0.1:" + std::to_string(params.remote_debugging_port);
    setenv("QTWEBENGINE_REMOTE_DEBUGGING", where.c_str(), 1);
  }

  observer_ = observer;
  StartApplication(params.argv, program);
  MakeProfile(params.cache_path);
  MakeServices();

  while (!early_tasks_.empty()) {
    PostTask(std::move(early_tasks_.front()));
    early_tasks_.pop_front();
  }
  return cef_engine::StartResult::kStarted;
}

void QtEngine::StartApplication(const std::vector<std::string>& argv,
                                const std::string& program) {
  // Qt hands Chromium only what follows its --webEngineArgs, or what its
  // own variable says (qt_switches.h).
  qt_arguments_ = PassSwitchesToChromium(argv, program);
  for (std::string& argument : qt_arguments_)
    qt_argv_.push_back(argument.data());
  qt_argv_.push_back(nullptr);
  qt_argc_ = static_cast<int>(qt_arguments_.size());

  // Qt WebEngine reports its graphics set-up at info level on every start;
  // QT_LOGGING_RULES still overrides this.
  QLoggingCategory::setFilterRules(
      QStringLiteral("qt.webenginecontext.info=false"));
  // OpenGL only where a GPU draws (qt_rendering.h); on the software path
  // a shared context would load a GL rasteriser nothing uses.
  if (ChooseRendering().path == RenderingDecision::Path::kGpu)
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Desktops match windows to the installed menu entry, varnholt.desktop:
  // on X11 by the window class, which Qt takes from the application name,
  // on Wayland by the desktop file name. Neither follows the file's name.
  QCoreApplication::setApplicationName(QStringLiteral("varnholt"));
  QGuiApplication::setDesktopFileName(QStringLiteral("varnholt"));
  application_ = std::make_unique<QApplication>(qt_argc_, qt_argv_.data());
  CloseDisplayProbe();
  BlockedCloseFilter::Install(application_.get());
  // Windows close when the framework says so, and the loop ends when it
  // says so, not when Qt sees the last window go.
  application_->setQuitOnLastWindowClosed(false);
  // A page's confirm() must not pass for the beforeunload question.
  PageDialogs::MarkLeaveQuestion();
}

void QtEngine::MakeProfile(const std::string& cache_path) {
  // Without a cache path the framework keeps everything in memory; Qt's
  // profile without a storage name is off the record in the same way, so
  // parallel runs share nothing on disk.
  if (cache_path.empty()) {
    profile_ = new QWebEngineProfile(application_.get());
  } else {
    profile_ =
        new QWebEngineProfile(QStringLiteral("varnholt"), application_.get());
    QString path = QString::fromStdString(cache_path);
    profile_->setPersistentStoragePath(path);
    profile_->setCachePath(QDir(path).filePath(QStringLiteral("Cache")));
  }
  ApplyBrowserDefaults(profile_);
  // Qt refuses a page's requestFullscreen() unless told otherwise; the
  // engine shows it (OnFullScreenRequested), as browsers do.
  profile_->settings()->setAttribute(
      QWebEngineSettings::FullScreenSupportEnabled, true);
  // A page writes to the clipboard in answer to the user's input only.
  ApplyClipboardRules(profile_);
}

void QtEngine::MakeServices() {
  downloads_ = std::make_unique<Downloads>(
      observer_,
      // A download that a link opened in a new window (target=_blank) is
      // that of the window with the link: the new one would stay empty.
      [this](const QObject* page) {
        return StandInAfterHandOff(BrowserForPage(page));
      },
      [this](BrowserId id) -> WindowDialogs* {
        Browser* browser = FindBrowser(id);
        return browser ? &browser->page->window_dialogs() : nullptr;
      });
  QObject::connect(profile_, &QWebEngineProfile::downloadRequested,
                   application_.get(), [this](QWebEngineDownloadRequest* item) {
                     downloads_->OnRequested(item);
                   });
  print_ = std::make_unique<PrintManager>(
      [this](BrowserId id) {
        Browser* browser = FindBrowser(id);
        return browser ? browser->view : nullptr;
      },
      [this] {
        if (downloads_)
          downloads_->KeepDialogSettingsPrivate();
      });
  external_links_ = std::make_unique<ExternalLinks>();
  notifications_ = std::make_unique<DesktopNotifications>(
      [this](const QUrl& origin) { RaiseWindowOf(origin); });
  profile_->setNotificationPresenter(
      [this](std::unique_ptr<QWebEngineNotification> notification) {
        if (notifications_)
          notifications_->Present(std::move(notification));
      });
  permissions_ = std::make_unique<PermissionRequests>(
      notifications_.get(), [this](BrowserId id) -> TopLevelWindow* {
        Browser* browser = FindBrowser(id);
        Window* window = browser ? FindWindow(browser->window) : nullptr;
        return window ? window->widget : nullptr;
      });
}

void QtEngine::RunMessageLoop() {
  if (!application_)
    return;
  if (quit_requested_) {
    quit_requested_ = false;
    return;
  }
  loop_running_ = true;
  QApplication::exec();
  loop_running_ = false;
  quit_requested_ = false;
}

void QtEngine::QuitMessageLoop() {
  quit_requested_ = true;
  if (loop_running_)
    QCoreApplication::exit(0);
}

void QtEngine::PostTask(std::function<void()> task) {
  if (!application_) {
    early_tasks_.push_back(std::move(task));
    return;
  }
  QMetaObject::invokeMethod(application_.get(), std::move(task),
                            Qt::QueuedConnection);
}

void QtEngine::Shutdown() {
  if (!application_)
    return;
  // What the user sent to print is printed before the program ends; then
  // nothing waits for a print any more.
  if (print_)
    print_->FinishJobs(kPrintJobsAtExit);
  print_.reset();
  for (auto& [id, browser] : browsers_)
    DisposeBrowser(id, browser);
  browsers_.clear();
  for (auto& [id, window] : windows_)
    window.widget->deleteLater();
  windows_.clear();
  downloads_.reset();
  permissions_.reset();
  external_links_.reset();
  profile_->setNotificationPresenter(nullptr);
  notifications_.reset();
  // Pages must be gone before their profile, and both before the
  // application, whose end stops Chromium and its helper processes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete profile_;
  profile_ = nullptr;
  application_.reset();
  observer_ = nullptr;
}

std::vector<cef_engine::ScreenRect> QtEngine::WorkAreas() {
  std::vector<cef_engine::ScreenRect> areas;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary)
    areas.push_back(ScreenRectOf(primary->availableGeometry()));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary)
      areas.push_back(ScreenRectOf(screen->availableGeometry()));
  }
  return areas;
}

cef_engine::ScreenRect QtEngine::WindowBounds(WindowId id) {
  Window* window = FindWindow(id);
  return window ? ScreenRectOf(window->widget->frameGeometry())
                : cef_engine::ScreenRect();
}

cef_engine::FrameInsets QtEngine::WindowFrameOf(
    const cef_engine::WindowParams&) {
  // X11 tells a window's frame only once the window manager has framed it:
  // that of a window already shown, all of ours being framed alike.
  for (const auto& [id, window] : windows_) {
    if (!window.widget->isVisible())
      continue;
    return FrameAround(*window.widget);
  }
  return cef_engine::FrameInsets();
}

void QtEngine::CreateWindow(WindowId id,
                            const cef_engine::WindowParams& params) {
  if (!application_ || windows_.count(id))
    return;
  auto* widget = new TopLevelWindow([this, id] { OnWindowCloseRequested(id); });
  widget->SetCaption(QString::fromStdU16String(params.title));
  widget->SetOnFramed([this, id] { KeepWholeOnScreen(id); });
  print_->WatchKeys(widget, [this, id] {
    Window* window = FindWindow(id);
    return window ? window->browser : 0;
  });

  // The core has placed it: the size is the content's, the position the
  // frame's top-left (as QWidget::move takes it).
  widget->resize(params.width, params.height);
  // A default position is left to the window manager.
  if (!params.use_default_position)
    widget->move(params.x, params.y);
  windows_[id] = Window{widget, 0, params.kind};
}

void QtEngine::OnWindowCloseRequested(WindowId id) {
  auto window = windows_.find(id);
  if (!observer_ || window == windows_.end())
    return;
  // Whatever the page does meanwhile, the user's close request ends the
  // window's dialogs, and its page's questions: nobody is there to answer
  // them. The core decides the rest.
  if (Browser* browser = FindBrowser(window->second.browser))
    browser->page->window_dialogs().OnCloseRequested();
  if (permissions_)
    permissions_->OnCloseRequested(window->second.browser);
  observer_->OnWindowCloseRequested(id);
}

bool QtEngine::IsWindowShown(WindowId id) {
  Window* window = FindWindow(id);
  return window && window->widget->isVisible();
}

void QtEngine::AskQuestion(WindowId id,
                           cef_engine::QuestionId question,
                           const cef_engine::Question& asked) {
  auto answer = [this, question](bool accepted) {
    PostTask([this, question, accepted] {
      if (observer_)
        observer_->OnQuestionAnswered(question, accepted);
    });
  };
  Window* window = FindWindow(id);
  Browser* browser = window ? FindBrowser(window->browser) : nullptr;
  if (!browser) {
    answer(false);
    return;
  }
  auto* box = new QMessageBox(window->widget);
  box->setIcon(QMessageBox::Warning);
  box->setWindowTitle(QString::fromStdU16String(asked.title));
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdU16String(asked.text));
  QPushButton* accept = box->addButton(QString::fromStdU16String(asked.accept),
                                       QMessageBox::DestructiveRole);
  QPushButton* reject = box->addButton(QString::fromStdU16String(asked.reject),
                                       QMessageBox::RejectRole);
  box->setDefaultButton(reject);
  box->setEscapeButton(reject);
  QObject::connect(box, &QMessageBox::finished, box, [box, accept, answer] {
    answer(box->clickedButton() == accept);
  });
  // One of the window's dialogs, shown without a loop of its own: a close
  // request dismisses it (the answer is then the default one).
  browser->page->window_dialogs().Show(box);
}

void QtEngine::KeepWholeOnScreen(WindowId id) {
  Window* window = FindWindow(id);
  if (!window)
    return;
  // The window was placed before its frame was known (the first window of
  // the run): place it again, frame included, if the frame took it past
  // its work area. A window that is whole on it stays where it is.
  const QRect outer = window->widget->frameGeometry();
  const QRect inner = window->widget->geometry();
  cef_internal::PlacementRequest request;
  request.x = outer.x();
  request.y = outer.y();
  request.width = inner.width();
  request.height = inner.height();
  const cef_internal::Placement placement = cef_internal::PlaceWindow(
      request, cef_internal::ChooseWorkArea(WorkAreas(), ScreenRectOf(outer)),
      FrameAround(*window->widget));
  if (placement.width != inner.width() || placement.height != inner.height())
    window->widget->resize(placement.width, placement.height);
  if (placement.x != outer.x() || placement.y != outer.y())
    window->widget->move(placement.x, placement.y);
}

void QtEngine::ShowWindow(WindowId id) {
  if (Window* window = FindWindow(id)) {
    window->widget->show();
    window->widget->raise();
    window->widget->activateWindow();
  }
}

void QtEngine::HideWindow(WindowId id) {
  if (Window* window = FindWindow(id))
    window->widget->hide();
}

void QtEngine::SetWindowTitle(WindowId id, const std::u16string& title) {
  if (Window* window = FindWindow(id))
    window->widget->SetCaption(QString::fromStdU16String(title));
}

void QtEngine::DestroyWindow(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end())
    return;
  TopLevelWindow* widget = it->second.widget;
  if (Browser* browser = FindBrowser(it->second.browser))
    browser->window = 0;
  // A browser still shown here lives on without a window.
  widget->SetContent(nullptr);
  windows_.erase(it);
  // Hiding sends no close event; deletion waits until Qt has left the
  // window's own event handlers.
  widget->hide();
  widget->deleteLater();
}

void QtEngine::CreateBrowser(BrowserId id,
                             const std::string& url,
                             BrowserId opener) {
  if (!application_ || browsers_.count(id))
    return;
  Browser& browser = browsers_[id];
  browser.view = new QWebEngineView();
  browser.page = new EnginePage(profile_, browser.view);
  browser.view->setPage(browser.page);
  new PageShortcuts(browser.view);  // A child of the view: gone with it.
  browser.receiver = std::make_unique<QObject>();

  bool adopted = false;
  if (opener != 0 && pending_popup_.request &&
      pending_popup_.opener == opener && !pending_popup_.taken) {
    pending_popup_.taken = true;
    pending_popup_.browser = id;
    // The new page takes over the contents Chromium made for the opener's
    // request, which navigate on their own and keep window.opener.
    pending_popup_.request->openIn(browser.page);
    adopted = true;
  }
  ConnectPage(id, &browser);
  if (adopted) {
    // Adoption may have moved the address before the reports were wired.
    PostTask([this, id] {
      Browser* adopted_browser = FindBrowser(id);
      if (observer_ && adopted_browser &&
          !adopted_browser->page->url().isEmpty()) {
        observer_->OnAddressChanged(id, UrlText(adopted_browser->page->url()));
      }
    });
  } else {
    Load(id, url);
  }
}

void QtEngine::AttachBrowser(BrowserId browser_id, WindowId window_id) {
  Browser* browser = FindBrowser(browser_id);
  Window* window = FindWindow(window_id);
  if (!browser || !window)
    return;
  if (Window* previous = FindWindow(browser->window)) {
    if (previous != window) {
      previous->widget->SetContent(nullptr);
      previous->widget->SetStoppedPage(nullptr);
      previous->browser = 0;
    }
  }
  if (Browser* shown = FindBrowser(window->browser)) {
    if (shown != browser)
      shown->window = 0;
  }
  window->widget->SetContent(browser->view);
  window->browser = browser_id;
  browser->window = window_id;
  ShowPageState(browser_id);
  if (permissions_)
    permissions_->OnShown(browser_id);
}

void QtEngine::FocusBrowser(BrowserId id) {
  Browser* browser = FindBrowser(id);
  if (!browser)
    return;
  browser->view->setFocus(Qt::OtherFocusReason);
  if (QWidget* window = browser->view->window(); window != browser->view) {
    window->activateWindow();
  }
}

void QtEngine::LoadUrl(BrowserId id, FrameId frame, const std::string& url) {
  Browser* browser = FindBrowser(id);
  if (!browser)
    return;
  if (frame != kMainFrameId) {
    // Qt WebEngine 6.4 does not expose sub-frames; the engine never reports
    // one, so nothing can name it here.
    std::fprintf(stderr,
                 "varnholt: loading into sub-frame %lld is not supported by "
                 "this engine; ignored.\n",
                 static_cast<long long>(frame));
    return;
  }
  Load(id, url);
}

void QtEngine::RunBeforeUnload(BrowserId id) {
  Browser* browser = FindBrowser(id);
  if (!browser) {
    // Nothing can ask to stay; the answer comes from a task of its own, as
    // the core expects.
    PostTask([this, id] {
      if (observer_)
        observer_->OnBeforeUnloadDone(id, true);
    });
    return;
  }
  if (browser->page->unload_pending())
    return;
  EnginePage* page = browser->page;
  page->set_unload_pending(true);
  // The close wins over the window's dialogs: open ones are dismissed and
  // later ones are answered at once, so that a page opening them in a loop
  // cannot hold its window.
  page->window_dialogs().SetClosing(true);
  // Chromium runs the page's beforeunload handlers; a page that lets
  // itself go asks to close (windowCloseRequested), one that wants to stay
  // asks the user through EnginePage. Chromium takes the request once the
  // dismissed dialogs have returned to it.
  page->window_dialogs().AfterDialogs(
      [page] { page->triggerAction(QWebEnginePage::RequestClose); });
}

void QtEngine::DestroyBrowser(BrowserId id) {
  auto it = browsers_.find(id);
  if (it == browsers_.end())
    return;
  if (permissions_)
    permissions_->Forget(id);
  DisposeBrowser(id, it->second);
  browsers_.erase(it);
}

void QtEngine::ContinueDownload(DownloadId id,
                                const std::string& path,
                                bool show_dialog) {
  if (downloads_)
    downloads_->Continue(id, path, show_dialog);
}

void QtEngine::CancelDownload(DownloadId id) {
  if (downloads_)
    downloads_->Cancel(id);
}

void QtEngine::PauseDownload(DownloadId id) {
  if (downloads_)
    downloads_->Pause(id);
}

void QtEngine::ResumeDownload(DownloadId id) {
  if (downloads_)
    downloads_->Resume(id);
}

void QtEngine::Load(BrowserId id, const std::string& url) {
  Browser* browser = FindBrowser(id);
  if (!browser)
    return;
  QUrl target = UrlFromText(url);
  if (IsLoadableUrl(target)) {
    browser->page->load(target);
    return;
  }
  if (observer_)
    observer_->OnAddressRefused(id, kMainFrameId, url);
}

QtEngine::Browser* QtEngine::FindBrowser(BrowserId id) {
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : &it->second;
}

QtEngine::Window* QtEngine::FindWindow(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

BrowserId QtEngine::BrowserForPage(const QObject* page) const {
  for (const auto& [id, browser] : browsers_) {
    if (browser.page == page)
      return id;
  }
  return 0;
}

void QtEngine::RaiseWindowOf(const QUrl& origin) {
  const std::string wanted = cef_internal::OriginKey(
      origin.toString(QUrl::FullyEncoded).toStdString());
  for (auto& [id, browser] : browsers_) {
    Window* window = FindWindow(browser.window);
    if (!window || wanted.empty() ||
        cef_internal::OriginKey(UrlText(browser.page->url())) != wanted) {
      continue;
    }
    if (window->widget->isMinimized())
      window->widget->showNormal();
    window->widget->raise();
    window->widget->activateWindow();
    return;
  }
}

void QtEngine::DisposeBrowser(BrowserId id, Browser& browser) {
  browser.receiver.reset();
  browser.page->set_on_unload_refused(nullptr);
  browser.page->set_before_file_dialog(nullptr);
  browser.page->set_on_external_link(nullptr);
  if (Window* window = FindWindow(browser.window)) {
    window->widget->SetContent(nullptr);
    window->widget->SetStoppedPage(nullptr);
    window->browser = 0;
  }
  browser.window = 0;
  browser.view->hide();
  // The page may be inside one of its own signals, or waiting for one of its
  // dialogs (whose loop would run a deletion asked for now): delete it once
  // every dialog has been dismissed and returned, and a print the user
  // started has been finished.
  browser.page->window_dialogs().OnPageGoing();
  auto dispose = [page = browser.page, view = browser.view] {
    page->window_dialogs().AfterDialogs([view] { view->deleteLater(); });
  };
  if (print_)
    print_->Release(id, std::move(dispose));
  else
    dispose();
}

}  // namespace qt_engine
