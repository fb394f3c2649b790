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

}  // namespace qt_engine
