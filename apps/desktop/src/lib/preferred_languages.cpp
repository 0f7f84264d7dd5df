/*
 * Turns the locale names found in the environment into a list of language tags in order of
 * preference, without duplicates. preferred_languages first gathers raw names through the lookup
 * it is given, then passes each to language_tag, which answers an empty string for a name it
 * cannot use. Unusable names are dropped at that last step, so gathering needs no checks of its
 * own.
 */
#include "lib/preferred_languages.h"

#include <algorithm>
#include <cctype>

namespace ombrail {

namespace {

bool all_of_class(std::string_view text, int (*test)(int)) {
  return std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::string language_tag(std::string_view locale) {
  // The codeset and the modifier say nothing of the language.
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string_view language = locale.substr(0, locale.find_first_of("_-"));
  // The size comparison tells whether a separator was found. "fr_" gives an empty region and is
  // read as plain "fr".
  std::string_view region = language.size() < locale.size() ? locale.substr(language.size() + 1) : std::string_view{};
  if (language.size() < 2 || language.size() > 3 || !all_of_class(language, isalpha)) return {};
  // A region is two letters or three digits: "es_419" becomes "es-419", while "zh_Hans_CN" leaves
  // "Hans_CN" as its region and is refused whole.
  if (!region.empty() && !(region.size() == 2 && all_of_class(region, isalpha)) &&
      !(region.size() == 3 && all_of_class(region, isdigit))) {
    return {};
  }
  std::string tag;
  for (char c : language) tag += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (!region.empty()) {
    tag += '-';
    for (char c : region) tag += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  return tag;
}

std::vector<std::string> preferred_languages(const std::function<const char*(const char*)>& variable) {
  std::vector<std::string> names;
  // LANGUAGE is a list of choices in order of preference.
  if (const char* list = variable("LANGUAGE"); list != nullptr) {
    std::string_view rest(list);
    while (!rest.empty()) {
      auto end = rest.find(':');
      names.emplace_back(rest.substr(0, end));
      // With no further colon the rest becomes empty, which ends the loop. "fr::en" yields an
      // empty middle name that language_tag later discards.
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
  }
  // Of the locale variables, the first one set decides, as for messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    // An empty value counts as unset. "C" does count as set, so LC_ALL=C hides LANG even though it
    // yields no tag.
    if (value != nullptr && *value != '\0') {
      names.emplace_back(value);
      break;
    }
  }
  std::vector<std::string> tags;
  for (const auto& name : names) {
    auto tag = language_tag(name);
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace ombrail
