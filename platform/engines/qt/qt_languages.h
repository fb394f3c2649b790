// The languages the user reads, as pages are told them: Chromium forms its
// Accept-Language header from the locale the desktop session sets.

#ifndef PLATFORM_ENGINES_QT_QT_LANGUAGES_H_
#define PLATFORM_ENGINES_QT_QT_LANGUAGES_H_

#include <string>

namespace qt_engine {

// The locale variables that name the user's languages, as the session set
// them (null or empty: not set).
struct LocaleVariables {
  const char* language = nullptr;     // LANGUAGE, "de_DE:fr"
  const char* lc_all = nullptr;       // LC_ALL
  const char* lc_messages = nullptr;  // LC_MESSAGES
  const char* lang = nullptr;         // LANG
};

// The locale variables of this process's environment.
LocaleVariables ReadLocaleVariables();

// The Accept-Language header for |locale|, as Chromium sends it: the
// languages of LANGUAGE (which the C library reads only when a real locale
// is set), else the first of LC_ALL, LC_MESSAGES and LANG, each as a tag
// with its region ("de-DE") followed by the language alone ("de"), English
// last, and each after the first weighted one tenth less: "de-DE,de;q=0.9,
// en;q=0.8". The C and POSIX locales read English: "en-US,en;q=0.9".
std::string AcceptLanguageHeader(const LocaleVariables& locale);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_LANGUAGES_H_
