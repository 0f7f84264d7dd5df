// The two small text tools that the backup answers and the settings file
// share: a strict UTF-8 check (is_valid_utf8, with the service's other UTF-8
// reading) and JSON string writing.
#pragma once

#include <string>
#include <string_view>

#include "database/utf8.h"

namespace ombrail {

// Appends `text` as a JSON string: the quotation mark and the backslash
// escaped, control characters as \b \t \n \f \r or \u00xx (lower-case hex),
// every other byte unchanged, "/" included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace ombrail
