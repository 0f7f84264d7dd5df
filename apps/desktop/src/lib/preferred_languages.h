// The languages the user asked for, read from the environment the way the
// system's programs read it (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), as
// tags the page understands ("fr-FR"). The C library's own view is not used:
// it falls back to English when the named locale is not generated, although
// the user plainly asked for French.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrail {

// `variable` answers a variable's value, or null when it is not set. Empty
// when nothing usable is named (the page then keeps its own default).
std::vector<std::string> preferred_languages(const std::function<const char*(const char*)>& variable);

// One locale name ("fr_FR.UTF-8@euro", "en", "pt_BR") as a language tag
// ("fr-FR", "en", "pt-BR"); empty for "C", "POSIX" and anything malformed.
std::string language_tag(std::string_view locale);

}  // namespace ombrail
