#include "lib/preferred_languages.h"

#include <gtest/gtest.h>

#include <map>

namespace ombrail {
namespace {

std::vector<std::string> from(std::map<std::string, std::string> environment) {
  return preferred_languages([&](const char* name) -> const char* {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

using Tags = std::vector<std::string>;

TEST(PreferredLanguages, ReadsTheEnvironmentInTheSystemsOrder) {
  // A locale the C library may not have generated still names French.
  EXPECT_EQ(from({{"LANG", "fr_FR.UTF-8"}}), Tags{"fr-FR"});
  EXPECT_EQ(from({{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "fr_CA.UTF-8"}}), Tags{"fr-CA"});
  EXPECT_EQ(from({{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LC_ALL", "fr_FR@euro"}}), Tags{"fr-FR"});
  // An empty variable is no choice; the next one decides.
  EXPECT_EQ(from({{"LC_ALL", ""}, {"LANG", "fr_BE.ISO-8859-1"}}), Tags{"fr-BE"});
  // LANGUAGE's list comes first, in its order, without repeats.
  EXPECT_EQ(from({{"LANGUAGE", "fr:en_GB::fr"}, {"LANG", "en_GB.UTF-8"}}), (Tags{"fr", "en-GB"}));
  EXPECT_EQ(from({{"LANGUAGE", "fr"}, {"LANG", "C.UTF-8"}}), Tags{"fr"});
}

TEST(PreferredLanguages, NamesWithoutALanguageAreLeftOut) {
  EXPECT_EQ(from({}), Tags{});
  EXPECT_EQ(from({{"LANG", "C.UTF-8"}}), Tags{});
  EXPECT_EQ(from({{"LC_ALL", "POSIX"}, {"LANG", "fr_FR.UTF-8"}}), Tags{});
  for (const char* odd : {"", "C", "f", "français", "fr_FRA", "fr_1", "fr;en", "e1_GB", "../fr", "fr_FR x"}) {
    EXPECT_EQ(language_tag(odd), "") << odd;
  }
  EXPECT_EQ(language_tag("es_419.UTF-8"), "es-419");
  EXPECT_EQ(language_tag("FR-fr"), "fr-FR");
}

}  // namespace
}  // namespace ombrail
