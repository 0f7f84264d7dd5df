// JSON string writing for the backup answers and the settings file, whose
// other members are written by hand to keep their exact layout.
#pragma once

#include <string>
#include <string_view>

namespace ombrail {

// Appends `text` as a JSON string: the quotation mark and the backslash
// escaped, control characters as \b \t \n \f \r or \u00xx (lower-case hex),
// every other character unchanged, "/" included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace ombrail
