// Strict UTF-8, for bytes that come from outside (the keyring, the command
// line) and must be text before they go further.
#pragma once

#include <string_view>

namespace ombrail {

// No overlong forms, no surrogates, nothing above U+10FFFF. U+0000 is text.
bool is_valid_utf8(std::string_view bytes);

}  // namespace ombrail
