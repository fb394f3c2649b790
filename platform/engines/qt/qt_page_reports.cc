// The engine's handling of what a page reports through its Qt signals:
// loads, titles and addresses, popups, closes, full screen, links for other
// programs, and a renderer that ended.

#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

#include "platform/core/load_errors.h"
#include "platform/engines/qt/qt_engine.h"
#include "platform/engines/qt/qt_engine_page.h"
#include "platform/engines/qt/qt_external_links.h"
#include "platform/engines/qt/qt_permissions.h"
#include "platform/engines/qt/qt_print.h"
#include "platform/engines/qt/qt_sign_in.h"
#include "platform/engines/qt/qt_stopped_page.h"
#include "platform/engines/qt/qt_top_level_window.h"
#include "platform/engines/qt/qt_urls.h"

namespace qt_engine {

namespace {

using cef_engine::BrowserId;
using cef_engine::kMainFrameId;
using cef_internal::kNetErrorAborted;

// Chromium's short name of a net error ("ERR_CONNECTION_REFUSED"); Qt
// prefixes it with its namespace.
std::u16string ErrorText(QString text) {
  if (text.startsWith(QStringLiteral("net::")))
    text.remove(0, 5);
  return text.toStdU16String();
}

// What the page asked of its popup's window. Chromium has already kept it
// on a screen, with a content of at least 100 by 100, and Qt hands it over
// without saying which values were given: a size not given is 0, and a
// position not given is the corner of a work area. A position of 0, 0
// counts as not given, as Chromium takes it for its own popups: the window
// then opens in the corner of its opener's screen.
cef_engine::PopupFeatures FeaturesOf(const QRect& asked) {
  cef_engine::PopupFeatures features;
  if (!asked.topLeft().isNull()) {
    features.x = asked.x();
    features.y = asked.y();
  }
  if (asked.width() > 0)
    features.width = asked.width();
  if (asked.height() > 0)
    features.height = asked.height();
  return features;
}

}  // namespace

void QtEngine::NoteDocumentShown(BrowserId id) {
  Browser* browser = FindBrowser(id);
  if (!observer_ || !browser || browser->document_reported ||
      browser->page->history()->count() == 0) {
    return;
  }
  browser->document_reported = true;
  observer_->OnDocumentShown(id);
}

BrowserId QtEngine::StandInAfterHandOff(BrowserId id) {
  if (!observer_ || !FindBrowser(id))
    return id;
  // The core must know what the page shows before it decides.
  NoteDocumentShown(id);
  return observer_->OnLoadHandedOff(id);
}

void QtEngine::ConnectPage(BrowserId id, Browser* browser) {
  QObject* receiver = browser->receiver.get();
  EnginePage* page = browser->page;
  QObject::connect(page, &QWebEnginePage::titleChanged, receiver,
                   [this, id](const QString& title) {
                     NoteDocumentShown(id);
                     if (observer_)
                       observer_->OnTitleChanged(id, title.toStdU16String());
                   });
  QObject::connect(page, &QWebEnginePage::urlChanged, receiver,
                   [this, id](const QUrl& url) {
                     NoteDocumentShown(id);
                     if (observer_)
                       observer_->OnAddressChanged(id, UrlText(url));
                   });
  QObject::connect(page, &QWebEnginePage::loadingChanged, receiver,
                   [this, id](const QWebEngineLoadingInfo& info) {
                     NoteDocumentShown(id);
                     OnLoadingChanged(id, info);
                   });
  QObject::connect(page, &QWebEnginePage::newWindowRequested, receiver,
                   [this, id](QWebEngineNewWindowRequest& request) {
                     OnNewWindowRequested(id, request);
                   });
  QObject::connect(page, &QWebEnginePage::windowCloseRequested, receiver,
                   [this, id] { OnPageCloseRequested(id); });
  QObject::connect(page, &QWebEnginePage::printRequested, receiver,
                   [this, id] { print_->Print(id); });
  QObject::connect(page, &QWebEnginePage::fullScreenRequested, receiver,
                   [this, id](QWebEngineFullScreenRequest request) {
                     OnFullScreenRequested(id, request);
                   });
  QObject::connect(
      page, &QWebEnginePage::renderProcessTerminated, receiver,
      [this, id](QWebEnginePage::RenderProcessTerminationStatus status, int) {
        OnRenderProcessEnded(id,
                             status == QWebEnginePage::NormalTerminationStatus);
      });
  page->set_on_external_link([this, id](const QUrl& link, bool from_frame) {
    OnExternalLink(id, link, from_frame);
  });
  page->set_before_file_dialog([this] {
    if (downloads_)
      downloads_->KeepDialogSettingsPrivate();
  });
  if (permissions_)
    permissions_->Watch(id, page);
  WatchSignIn(page, &page->window_dialogs());
  page->set_on_unload_refused([this, id, page] {
    page->window_dialogs().SetClosing(false);
    PostTask([this, id] {
      if (observer_ && browsers_.count(id))
        observer_->OnBeforeUnloadDone(id, false);
    });
  });
}

void QtEngine::OnLoadingChanged(BrowserId id,
                                const QWebEngineLoadingInfo& info) {
  if (!observer_)
    return;
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      if (Browser* browser = FindBrowser(id); browser && browser->stopped) {
        // A new renderer loads the page again.
        browser->stopped = false;
        browser->refocus_when_loaded = true;
        ShowPageState(id);
      }
      observer_->OnLoadingStateChanged(id, true);
      observer_->OnLoadStarted(id, kMainFrameId);
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus: {
      int status =
          info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
              ? info.errorCode()
              : 0;
      observer_->OnLoadFinished(id, kMainFrameId, status);
      break;
    }
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      observer_->OnLoadFailed(id, kMainFrameId, kNetErrorAborted.code,
                              kNetErrorAborted.name, UrlText(info.url()));
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        // An HTTP error status still delivers a page: the load finished.
        observer_->OnLoadFinished(id, kMainFrameId, info.errorCode());
      } else if (info.errorCode() == 0) {
        // Cut short without an error: its renderer died while the page was
        // still loading (a picture, say), which the stopped page tells.
        // An error page for "error 0" would hide that page and its Reload.
        observer_->OnLoadFailed(id, kMainFrameId, kNetErrorAborted.code,
                                kNetErrorAborted.name, UrlText(info.url()));
      } else {
        observer_->OnLoadFailed(id, kMainFrameId, info.errorCode(),
                                ErrorText(info.errorString()),
                                UrlText(info.url()));
      }
      break;
  }
  if (Browser* browser = FindBrowser(id);
      browser && browser->refocus_when_loaded) {
    // The new renderer brought a new input widget, which the keys reach
    // only once focused.
    browser->refocus_when_loaded = false;
    if (browser->view->isActiveWindow())
      browser->view->setFocus(Qt::OtherFocusReason);
  }
  // The observer may have destroyed the browser meanwhile; that only
  // schedules deletion, and reports are keyed by id.
  if (observer_ && browsers_.count(id))
    observer_->OnLoadingStateChanged(id, false);
}

void QtEngine::OnNewWindowRequested(BrowserId opener,
                                    QWebEngineNewWindowRequest& request) {
  if (!observer_ || pending_popup_.request)
    return;
  // The core creates the popup's browser (CreateBrowser with |opener|)
  // while it decides, and that browser takes the request; a refused popup
  // leaves the request untaken, and no window opens for it.
  pending_popup_ = PendingPopup{opener, &request, false};
  observer_->OnPopupRequested(opener, UrlText(request.requestedUrl()),
                              std::u16string(), request.isUserInitiated(),
                              FeaturesOf(request.requestedGeometry()));
  const BrowserId popup = pending_popup_.browser;
  pending_popup_ = PendingPopup();
  // A window opened for a link for another program alone, without the
  // user: Chromium hands such a link on to nobody (OnExternalLink never
  // comes), and the window would stay empty.
  if (popup && !request.isUserInitiated() &&
      ExternalLinkKind(request.requestedUrl()) != ExternalLink::kShown) {
    StandInAfterHandOff(popup);
  }
}

void QtEngine::OnPageCloseRequested(BrowserId id) {
  Browser* browser = FindBrowser(id);
  if (!browser || !observer_)
    return;
  if (browser->page->unload_pending()) {
    browser->page->set_unload_pending(false);
    observer_->OnBeforeUnloadDone(id, true);
    return;
  }
  // A page that prints and then closes itself (print() returns at once
  // here) closes once its print is settled.
  print_->AfterPrint(id, [this, id] {
    if (observer_ && browsers_.count(id))
      observer_->OnBrowserCloseRequested(id);
  });
}

void QtEngine::OnFullScreenRequested(BrowserId id,
                                     QWebEngineFullScreenRequest& request) {
  Browser* browser = FindBrowser(id);
  Window* window = browser ? FindWindow(browser->window) : nullptr;
  if (!request.toggleOn()) {
    request.accept();
    if (window)
      window->widget->LeaveFullScreen();
    return;
  }
  // The core decides; a stopped page holds nothing full screen, whatever
  // Chromium says of it.
  if (!window || browser->stopped || !observer_ ||
      !observer_->OnFullScreenRequested(id)) {
    request.reject();
    return;
  }
  request.accept();
  window->widget->EnterFullScreen([this, id] {
    if (Browser* shown = FindBrowser(id))
      shown->page->triggerAction(QWebEnginePage::ExitFullScreen);
  });
}

void QtEngine::OnExternalLink(BrowserId id, const QUrl& link, bool from_frame) {
  // A window opened for the link alone (window.open of a mailto: link, a
  // link with target=_blank): the window that opened it asks.
  Browser* browser = FindBrowser(StandInAfterHandOff(id));
  if (!browser || !external_links_)
    return;
  external_links_->Open(link, browser->page->url(), from_frame,
                        browser->page->window_dialogs());
}

void QtEngine::OnRenderProcessEnded(BrowserId id, bool normal) {
  Browser* browser = FindBrowser(id);
  // A renderer that simply exited leaves nothing to mourn; one that
  // crashed, was killed or ran out of memory leaves the page dead.
  if (!browser || normal)
    return;
  browser->stopped = true;
  ShowPageState(id);
}

void QtEngine::ShowPageState(BrowserId id) {
  Browser* browser = FindBrowser(id);
  Window* window = browser ? FindWindow(browser->window) : nullptr;
  if (!window)
    return;
  if (!browser->stopped) {
    window->widget->SetStoppedPage(nullptr);
    return;
  }
  if (window->widget->showing_stopped_page())
    return;
  window->widget->SetStoppedPage(
      new StoppedPagePanel(browser->page->url(), [this, id] {
        if (Browser* stopped = FindBrowser(id))
          stopped->page->triggerAction(QWebEnginePage::Reload);
      }));
}

}  // namespace qt_engine
