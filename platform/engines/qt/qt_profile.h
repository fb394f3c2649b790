// What the engine's profile gives every page as Chromium gives it by
// default, where Qt WebEngine's defaults differ.

#ifndef PLATFORM_ENGINES_QT_QT_PROFILE_H_
#define PLATFORM_ENGINES_QT_QT_PROFILE_H_

class QWebEngineProfile;

namespace qt_engine {

// Called once on the profile, before any page is made: the PDF viewer
// shows PDF documents, <a ping> is sent, and the Accept-Language header
// names the user's languages (qt_languages.h).
void ApplyBrowserDefaults(QWebEngineProfile* profile);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_PROFILE_H_
