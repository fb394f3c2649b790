#include "platform/engines/qt/qt_profile.h"

#include <QString>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "platform/engines/qt/qt_languages.h"

namespace qt_engine {

void ApplyBrowserDefaults(QWebEngineProfile* profile) {
  QWebEngineSettings* settings = profile->settings();
  // A link to a PDF shows the document, as in Chromium; without the viewer
  // (a plugin to Qt) it would go to the save dialog. The viewer's own save
  // button still downloads it through the dialog.
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
  // Chromium sends <a ping> by default; applications count clicks with it.
  settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, true);
  // Qt sends no Accept-Language of its own, and servers that localize by
  // it would fall back to their default language.
  profile->setHttpAcceptLanguage(
      QString::fromStdString(AcceptLanguageHeader(ReadLocaleVariables())));
}

}  // namespace qt_engine
