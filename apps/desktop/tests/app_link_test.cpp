/*
 * Runs is_app_link over a table of texts. A link passes when it has the scheme in any letter case,
 * something after the prefix, at most 4096 bytes, valid UTF-8 and no control characters.
 */
#include "paths/app_link.h"

#include <string>

#include <gtest/gtest.h>

namespace ombrail {
namespace {

// The prefix takes 21 bytes, so a size of 4096 gets 4075 filler characters. The size must be at
// least 21, or the unsigned subtraction wraps.
std::string link_of_bytes(std::size_t size) {
  std::string link = "ombrail://auth?token=";
  link.append(size - link.size(), 'x');
  return link;
}

TEST(IsAppLink, Table) {
  struct Case {
    std::string text;
    bool accepted;
    const char* why;
  };
  // The NUL row passes its length, 13, because the literal alone would end at the NUL. U+009F and
  // U+00A0 stand on either side of the upper control range's end.
  const Case cases[] = {
      {"ombrail://auth/callback?token=abc", true, "plain link"},
      {"OMBRAIL://auth", true, "scheme in capitals"},
      {"OmBrAiL://x", true, "mixed case"},
      {"ombrail://x", true, "prefix and one character"},
      {"ombrail://", false, "prefix alone"},
      {"ombrail:/", false, "shorter than the prefix"},
      {"", false, "empty"},
      {link_of_bytes(4096), true, "4096 bytes"},
      {link_of_bytes(4097), false, "4097 bytes"},
      {"ombrail://a\tb", false, "tab"},
      {"ombrail://a\nb", false, "line feed"},
      {std::string("ombrail://a\0b", 13), false, "NUL"},
      {"ombrail://a\x7f", false, "U+007F"},
      {"ombrail://a\xC2\x80", false, "U+0080"},
      {"ombrail://a\xC2\x85", false, "U+0085"},
      {"ombrail://a\xC2\x9F", false, "U+009F"},
      {"ombrail://a\xC2\xA0", true, "U+00A0"},
      {"ombrail://projet/été/Ωμέγα/文字", true, "non-Latin letters"},
      {"ombrail://a b", true, "space"},
      {"https://ombrail.app/x", false, "another scheme"},
      {"ombrailx://x", false, "longer scheme"},
      {" ombrail://x", false, "leading blank"},
      {"ombrail://\xFF", false, "not UTF-8"},
      {"--minimized", false, "an option"},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_link(c.text), c.accepted) << c.why;
}

}  // namespace
}  // namespace ombrail
