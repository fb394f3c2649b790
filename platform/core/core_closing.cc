// The framework core's close sequence, and what closes with a window: the
// question before the last window closes while downloads arrive, and the
// downloads that have no place yet.

#include <vector>

#include "platform/core/core.h"
#include "platform/core/objects.h"
#include "platform/core/page_texts.h"

namespace cef_internal {

using cef_engine::BrowserId;
using cef_engine::DownloadId;
using cef_engine::WindowId;

// ---------------------------------------------------------- Close sequence
//
// A browser closes in three steps. A close request (the window system, the
// window's CanClose through TryCloseBrowser, or CloseBrowser) runs the
// page's beforeunload. When the page agrees, the client's DoClose is asked;
// unless it takes over, the framework closes the window, which now may
// close (TryCloseBrowser answers true). Destroying the window destroys the
// browser, and the client hears OnBeforeClose.

void Core::StartUnload(BrowserImpl* browser) {
  browser->set_close_state(BrowserImpl::CloseState::kUnloadPending);
  engine().RunBeforeUnload(browser->id());
}

bool Core::TryCloseBrowser(BrowserImpl* browser) {
  switch (browser->close_state()) {
    case BrowserImpl::CloseState::kOpen:
      StartUnload(browser);
      return false;
    case BrowserImpl::CloseState::kUnloadPending:
      return false;
    case BrowserImpl::CloseState::kCloseAllowed:
    case BrowserImpl::CloseState::kClosed:
      return true;
  }
  return false;
}

void Core::CloseBrowser(BrowserImpl* browser, bool force_close) {
  switch (browser->close_state()) {
    case BrowserImpl::CloseState::kOpen:
      if (force_close)
        ProceedWithClose(browser);
      else
        StartUnload(browser);
      return;
    case BrowserImpl::CloseState::kUnloadPending:
      if (force_close)
        ProceedWithClose(browser);
      return;
    case BrowserImpl::CloseState::kCloseAllowed:
    case BrowserImpl::CloseState::kClosed:
      return;
  }
}

void Core::ProceedWithClose(BrowserImpl* browser) {
  CefRefPtr<BrowserImpl> keep(browser);
  browser->set_close_state(BrowserImpl::CloseState::kCloseAllowed);
  bool handled = false;
  if (auto handler = LifeSpanHandlerOf(browser))
    handled = handler->DoClose(browser);
  if (handled || browser->close_state() == BrowserImpl::CloseState::kClosed)
    return;
  const WindowId window = browser->window();
  if (window != 0 && windows_.count(window)) {
    RequestWindowClose(window);
  } else {
    DestroyBrowser(browser);
  }
}

void Core::RequestWindowClose(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end())
    return;
  if (it->second.kind == cef_engine::WindowKind::kViews) {
    CefRefPtr<WindowImpl> views_window = it->second.views_window;
    CefRefPtr<CefWindowDelegate> delegate = views_window->delegate();
    if (!delegate || delegate->CanClose(views_window.get()))
      DestroyWindow(window);
    return;
  }
  // A native window closes once its browser may, as a Views window of the
  // program's does through its delegate's CanClose.
  BrowserImpl* browser = FindBrowser(it->second.browser);
  if (!browser || TryCloseBrowser(browser))
    DestroyWindow(window);
}

void Core::DestroyBrowser(BrowserImpl* browser) {
  if (browser->close_state() == BrowserImpl::CloseState::kClosed)
    return;
  CefRefPtr<BrowserImpl> keep(browser);
  browser->set_close_state(BrowserImpl::CloseState::kClosed);
  if (auto handler = LifeSpanHandlerOf(browser))
    handler->OnBeforeClose(browser);
  if (auto view = browser->view()) {
    if (auto delegate = view->delegate())
      delegate->OnBrowserDestroyed(view.get(), browser);
    view->set_browser(nullptr);
  }
  if (engine().HoldsDownloads())
    CancelUnplacedDownloads(browser->id());
  engine().DestroyBrowser(browser->id());
  browser->Detach();
  pages_.erase(browser->id());
  browsers_.erase(browser->id());
}

void Core::DestroyWindow(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end())
    return;
  WindowEntry entry = it->second;
  windows_.erase(it);
  // Its question goes with it, unanswered.
  close_questions_.erase(window);
  if (entry.kind == cef_engine::WindowKind::kNative) {
    if (BrowserImpl* browser = FindBrowser(entry.browser))
      DestroyBrowser(browser);
    engine().DestroyWindow(window);
    return;
  }
  CefRefPtr<WindowImpl> views_window = entry.views_window;
  for (const auto& child : views_window->children()) {
    auto view = child->AsBrowserView();
    if (!view)
      continue;
    auto* impl = static_cast<BrowserViewImpl*>(view.get());
    if (auto browser = impl->browser())
      DestroyBrowser(browser.get());
  }
  engine().DestroyWindow(window);
  CefRefPtr<CefWindowDelegate> delegate = views_window->delegate();
  views_window->Detach();
  if (delegate)
    delegate->OnWindowDestroyed(views_window.get());
}

// -------------------------------------------------------- Close reports

void Core::OnWindowCloseRequested(WindowId window) {
  if (auto asked = close_questions_.find(window);
      asked != close_questions_.end()) {
    // The close button once more while the question is open (the engine
    // has dismissed it with the window's other dialogs): close anyway.
    close_questions_.erase(asked);
  } else if (AskAboutDownloads(window, /*page_asked=*/false)) {
    return;
  }
  CloseAsRequested(window);
}

void Core::OnBrowserCloseRequested(BrowserId id) {
  // The page closed itself (window.close()): its unload step is done.
  BrowserImpl* browser = FindBrowser(id);
  if (!browser ||
      browser->close_state() == BrowserImpl::CloseState::kCloseAllowed) {
    return;
  }
  // A page may close its window only as the user could: asked first if
  // that would cut downloads short, and not while the user is being asked
  // (asking again cannot stand for the user's answer).
  const WindowId window = browser->window();
  if (close_questions_.count(window) ||
      AskAboutDownloads(window, /*page_asked=*/true)) {
    return;
  }
  ProceedWithClose(browser);
}

// ---------------------------------------------------- Closing with downloads

bool Core::AskAboutDownloads(WindowId window, bool page_asked) {
  // An engine whose browser places its downloads itself asks itself.
  if (!engine().HoldsDownloads() || !windows_.count(window))
    return false;
  for (const auto& [other, entry] : windows_) {
    if (other != window && engine().IsWindowShown(other))
      return false;
  }
  const std::vector<std::u16string> names = downloads_.PlacedAndArriving();
  if (names.empty())
    return false;
  const cef_engine::QuestionId id = next_question_id_++;
  close_questions_[window] = CloseQuestion{id, page_asked};
  engine().AskQuestion(window, id,
                       cef_engine::Question{
                           DownloadsAtCloseTitle(names.size()),
                           DownloadsAtCloseText(names),
                           kDownloadsAtCloseCloseButton,
                           kDownloadsAtCloseKeepButton,
                       });
  return true;
}

void Core::CloseAsRequested(WindowId window) {
  if (engine().HoldsDownloads()) {
    std::vector<BrowserId> shown;
    for (const auto& [id, browser] : browsers_) {
      if (browser->window() == window)
        shown.push_back(id);
    }
    for (BrowserId id : shown)
      CancelUnplacedDownloads(id);
  }
  RequestWindowClose(window);
}

void Core::CancelUnplacedDownloads(BrowserId browser) {
  for (DownloadId download : downloads_.Unplaced(browser)) {
    downloads_.Forget(download);
    engine().CancelDownload(download);
  }
}

void Core::OnQuestionAnswered(cef_engine::QuestionId question, bool accepted) {
  auto asked = close_questions_.begin();
  while (asked != close_questions_.end() && asked->second.id != question)
    ++asked;
  // Answered by a second close request already, or its window is gone.
  if (asked == close_questions_.end())
    return;
  const WindowId window = asked->first;
  const bool page_asked = asked->second.page_asked;
  close_questions_.erase(asked);
  if (!accepted || !windows_.count(window))
    return;
  if (!page_asked) {
    CloseAsRequested(window);
    return;
  }
  BrowserImpl* browser = FindBrowser(windows_[window].browser);
  if (browser &&
      browser->close_state() != BrowserImpl::CloseState::kCloseAllowed) {
    ProceedWithClose(browser);
  }
}

void Core::OnBeforeUnloadDone(BrowserId id, bool proceed) {
  BrowserImpl* browser = FindBrowser(id);
  if (!browser ||
      browser->close_state() != BrowserImpl::CloseState::kUnloadPending) {
    return;
  }
  if (!proceed) {
    browser->set_close_state(BrowserImpl::CloseState::kOpen);
    return;
  }
  ProceedWithClose(browser);
}

void Core::OnBrowserClosed(BrowserId id) {
  BrowserImpl* browser = FindBrowser(id);
  if (!browser)
    return;
  CefRefPtr<BrowserImpl> keep(browser);
  if (browser->close_state() == BrowserImpl::CloseState::kCloseAllowed) {
    // The core was closing it already and had told the client.
    DestroyWindowOrBrowser(browser);
    return;
  }
  // The browser has decided: the page agreed to go. The program hears the
  // steps it would have heard had it been asked, in their order: a Views
  // window's CanClose (which now finds the browser free to close), the
  // client's DoClose, and the close itself with OnBeforeClose.
  browser->set_close_state(BrowserImpl::CloseState::kCloseAllowed);
  const WindowId window = browser->window();
  auto it = windows_.find(window);
  if (it != windows_.end() && it->second.views_window) {
    CefRefPtr<WindowImpl> views_window = it->second.views_window;
    if (CefRefPtr<CefWindowDelegate> delegate = views_window->delegate())
      delegate->CanClose(views_window.get());
  }
  if (browser->close_state() == BrowserImpl::CloseState::kClosed)
    return;
  if (auto handler = LifeSpanHandlerOf(browser))
    handler->DoClose(browser);
  DestroyWindowOrBrowser(browser);
}

void Core::DestroyWindowOrBrowser(BrowserImpl* browser) {
  if (browser->close_state() == BrowserImpl::CloseState::kClosed)
    return;
  const WindowId window = browser->window();
  if (window != 0 && windows_.count(window))
    DestroyWindow(window);
  else
    DestroyBrowser(browser);
}

}  // namespace cef_internal
