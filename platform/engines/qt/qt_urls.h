// Which addresses the engine hands to Chromium: a decision made from the
// address's text alone.

#ifndef PLATFORM_ENGINES_QT_QT_URLS_H_
#define PLATFORM_ENGINES_QT_QT_URLS_H_

#include <QUrl>

#include <string>

namespace qt_engine {

// The address that |text| names, as Chromium reads it: spaces and control
// characters around it do not count.
QUrl UrlFromText(const std::string& text);

// Whether Chromium can load |url|. A load it cannot do would end without a
// report, so the engine reports those as failed instead (ERR_INVALID_URL).
bool IsLoadableUrl(const QUrl& url);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_URLS_H_
