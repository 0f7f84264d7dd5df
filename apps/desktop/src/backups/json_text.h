// The two small text tools that the backup answers and the settings file
// share: a strict UTF-8 check and JSON string writing.
#pragma once

#include <string>
#include <string_view>

namespace ombrail {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Appends `text` as a JSON string: the quotation mark and the backslash
// escaped, control characters as \b \t \n \f \r or \u00xx (lower-case hex),
// every other byte unchanged, "/" included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace ombrail
