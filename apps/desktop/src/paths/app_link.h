// Links of the program's own scheme, as they arrive from the desktop (a
// second launch's arguments, the link that started the program). Only the
// outline is screened here; the page parses the rest.
#pragma once

#include <string_view>

namespace ombrail {

inline constexpr std::string_view APP_LINK_PREFIX = "ombrail://";
inline constexpr std::size_t MAX_APP_LINK_BYTES = 4096;

// True for UTF-8 text of at most 4096 bytes that is longer than
// "ombrail://", starts with it in any ASCII letter case, and holds no control
// character (below U+0020, or U+007F to U+009F).
bool is_app_link(std::string_view text);

}  // namespace ombrail
