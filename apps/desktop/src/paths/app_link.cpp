#include "paths/app_link.h"

#include "common/utf8.h"

namespace ombrail {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_app_link(std::string_view text) {
  if (text.size() > MAX_APP_LINK_BYTES || text.size() <= APP_LINK_PREFIX.size()) return false;
  for (std::size_t i = 0; i < APP_LINK_PREFIX.size(); ++i) {
    if (ascii_lower(text[i]) != APP_LINK_PREFIX[i]) return false;
  }
  // Arguments are bytes on this system; only text goes on to the page.
  if (!is_valid_utf8(text)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return false;
  }
  return true;
}

}  // namespace ombrail
