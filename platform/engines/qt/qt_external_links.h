// Links for other programs (mailto:, tel:, an application's own scheme):
// Chromium cannot show them, and the system has a program for each. Qt
// WebEngine would hand every such link that a page opens on the user's
// click straight to the system; the engine does as browsers do instead:
// mail and news links open at once, a few schemes never, and the rest once
// the user agrees in a question over the page's window, which may let the
// site open links of that scheme unasked until the program ends: the site
// of the window's page, never a frame inside it.

#ifndef PLATFORM_ENGINES_QT_QT_EXTERNAL_LINKS_H_
#define PLATFORM_ENGINES_QT_QT_EXTERNAL_LINKS_H_

#include <memory>
#include <set>
#include <string>
#include <utility>

class QObject;
class QUrl;

namespace qt_engine {

class WindowDialogs;

class ExternalLinks {
 public:
  ExternalLinks();
  ExternalLinks(const ExternalLinks&) = delete;
  ExternalLinks& operator=(const ExternalLinks&) = delete;
  // A question still open no longer opens anything.
  ~ExternalLinks();

  // The page at |page_url|, or with |from_frame| a frame inside it, opens
  // |link|, which Chromium does not show (ExternalLinkKind is not kShown),
  // on the user's click or key press. Hands it to the system's program for
  // it, asks first through |dialogs| (the page's window), or drops it.
  // Returns at once.
  void Open(const QUrl& link,
            const QUrl& page_url,
            bool from_frame,
            WindowDialogs& dialogs);

 private:
  // Context of the questions' connections: deleting it cuts them.
  std::unique_ptr<QObject> context_;
  // The sites (origin keys) that may open links of a scheme unasked, for
  // this run: (origin, scheme).
  std::set<std::pair<std::string, std::string>> allowed_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_EXTERNAL_LINKS_H_
