#include "platform/engines/qt/qt_languages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace qt_engine {

namespace {

bool IsSet(const char* value) {
  return value && *value;
}

// "de_DE.UTF-8@euro" as a language tag, "de-DE"; empty for the C and POSIX
// locales and for what is no locale name at all.
std::string TagOf(std::string name) {
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX")
    return std::string();
  const size_t separator = name.find_first_of("_-");
  std::string language = name.substr(0, separator);
  std::string region = separator == std::string::npos
                           ? std::string()
                           : name.substr(separator + 1);
  const auto all_letters = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalpha(c) != 0; });
  };
  // A header carries only what a tag may: two or three letters of a
  // language, a region of letters or digits.
  if (language.size() < 2 || language.size() > 3 || !all_letters(language))
    return std::string();
  for (char& c : language)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (region.empty() || region.size() > 3 ||
      !std::all_of(region.begin(), region.end(),
                   [](unsigned char c) { return std::isalnum(c) != 0; })) {
    return language;
  }
  for (char& c : region)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return language + "-" + region;
}

void Add(std::vector<std::string>& tags, const std::string& tag) {
  if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
    tags.push_back(tag);
}

}  // namespace

LocaleVariables ReadLocaleVariables() {
  LocaleVariables locale;
  locale.language = std::getenv("LANGUAGE");
  locale.lc_all = std::getenv("LC_ALL");
  locale.lc_messages = std::getenv("LC_MESSAGES");
  locale.lang = std::getenv("LANG");
  return locale;
}

std::string AcceptLanguageHeader(const LocaleVariables& locale) {
  const char* messages = IsSet(locale.lc_all)        ? locale.lc_all
                         : IsSet(locale.lc_messages) ? locale.lc_messages
                         : IsSet(locale.lang)        ? locale.lang
                                                     : "";
  std::vector<std::string> names;
  // The C library ignores LANGUAGE under the C locale, and so do programs'
  // translations: the user reads what the locale says then.
  const bool real_locale = !TagOf(messages).empty();
  if (real_locale && IsSet(locale.language)) {
    std::string list = locale.language;
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = std::min(list.find(':', start), list.size());
      names.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  names.push_back(messages);

  std::vector<std::string> tags;
  for (const std::string& name : names) {
    const std::string tag = TagOf(name);
    Add(tags, tag);
    Add(tags, tag.substr(0, tag.find('-')));
  }
  if (tags.empty())
    tags = {"en-US", "en"};
  const bool has_english =
      std::any_of(tags.begin(), tags.end(), [](const std::string& tag) {
        return tag.substr(0, tag.find('-')) == "en";
      });
  if (!has_english)
    tags.push_back("en");

  std::string header;
  int tenths = 10;
  for (const std::string& tag : tags) {
    if (!header.empty()) {
      tenths = std::max(tenths - 1, 1);
      header += "," + tag + ";q=0." + std::to_string(tenths);
    } else {
      header = tag;
    }
  }
  return header;
}

}  // namespace qt_engine
