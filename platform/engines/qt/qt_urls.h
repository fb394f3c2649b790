// Which addresses the engine hands to Chromium, and which to another
// program: decisions made from the address's text alone.

#ifndef PLATFORM_ENGINES_QT_QT_URLS_H_
#define PLATFORM_ENGINES_QT_QT_URLS_H_

#include <QUrl>

#include <string>

namespace qt_engine {

// The address that |text| names, as Chromium reads it: spaces and control
// characters around it do not count.
QUrl UrlFromText(const std::string& text);

// The text of |url| as the core takes addresses (fully encoded).
std::string UrlText(const QUrl& url);

// Whether Chromium can load |url|. A load it cannot do would end without a
// report, so the engine reports those as failed instead (ERR_INVALID_URL).
bool IsLoadableUrl(const QUrl& url);

// What becomes of a link that a page opens on the user's click or key
// press (Chromium hands on no other) when Chromium cannot show it itself:
// the system's program for its scheme opens it (xdg-open), as browsers do,
// asking first unless browsers open such links unasked.
enum class ExternalLink {
  // Chromium shows it: a web address, a file, data, about:, ... .
  kShown,
  // Opened unasked, as browsers open mail and news links.
  kOpen,
  // Opened once the user agrees ("Open" in the question).
  kAsk,
  // Never handed on: schemes that browsers refuse to pass to the system,
  // as they name local files or run code in other programs, and drive
  // letters ("c:/windows/...").
  kRefuse,
};
ExternalLink ExternalLinkKind(const QUrl& url);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_URLS_H_
