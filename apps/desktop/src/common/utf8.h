// The little UTF-8 the native services need: checking text, making column
// text valid for the page, and skipping Unicode blanks before an entry's
// first word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ombrail {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Valid text unchanged; each maximal ill-formed subsequence becomes one U+FFFD,
// as a WHATWG UTF-8 decoder reads it (what the page would have shown).
std::string replace_invalid_utf8(std::string_view bytes);

// Offset of the first character that lacks the Unicode White_Space property
// (or that is not valid UTF-8), or the text's size.
std::size_t skip_unicode_white_space(std::string_view text);

}  // namespace ombrail
