#include "platform/engines/qt/qt_urls.h"

#include <QLatin1String>
#include <QString>

namespace qt_engine {

QUrl UrlFromText(const std::string& text) {
  // Like Chromium's own parser, ignore spaces and control characters around
  // the address; QUrl would take them for a relative path.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
    ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
    --end;
  return QUrl(QString::fromStdString(text.substr(begin, end - begin)));
}

std::string UrlText(const QUrl& url) {
  return url.toString(QUrl::FullyEncoded).toStdString();
}

bool IsLoadableUrl(const QUrl& url) {
  // Chromium drops a load of an address that is not a whole URL without a
  // report, which would leave a blank page and no word why. Web addresses
  // (every special scheme but file) need a host as well.
  if (!url.isValid() || url.isRelative())
    return false;
  static const char* const kNeedHost[] = {"http", "https", "ws", "wss", "ftp"};
  for (const char* scheme : kNeedHost) {
    if (url.scheme() == QLatin1String(scheme))
      return !url.host().isEmpty();
  }
  return true;
}

ExternalLink ExternalLinkKind(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // Chromium's own schemes, and Qt's.
  static const char* const kShown[] = {"http",
                                       "https",
                                       "ws",
                                       "wss",
                                       "file",
                                       "data",
                                       "blob",
                                       "filesystem",
                                       "about",
                                       "javascript",
                                       "view-source",
                                       "chrome",
                                       "chrome-error",
                                       "chrome-untrusted",
                                       "chrome-extension",
                                       "devtools",
                                       "qrc"};
  static const char* const kOpened[] = {"mailto", "news", "snews"};
  // Those browsers never hand on.
  static const char* const kRefused[] = {
      "afp",  "disk", "disks", "hcp",      "ie.http",     "ms-help",
      "nntp", "res",  "shell", "vbscript", "vnd.ms.radio"};
  const auto is_one_of = [&scheme](const auto& list) {
    for (const char* name : list) {
      if (scheme == QLatin1String(name))
        return true;
    }
    return false;
  };
  // An address without a scheme is not a link for another program.
  if (scheme.isEmpty() || is_one_of(kShown))
    return ExternalLink::kShown;
  // A scheme of one letter is a drive ("c:/windows/system32/..."): a local
  // path, which no program should be handed as a link.
  if (scheme.size() == 1 || is_one_of(kRefused))
    return ExternalLink::kRefuse;
  return is_one_of(kOpened) ? ExternalLink::kOpen : ExternalLink::kAsk;
}

}  // namespace qt_engine
