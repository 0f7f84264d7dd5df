/*
 * Checks, repairs and skips through UTF-8 text with one shared decoder. Each public function walks
 * the text from the front and advances by the length the decoder reports, which is at least 1 even
 * for bad bytes, so the loops always end. They differ in what they do with an ill-formed sequence:
 * reject the text, replace it, or stop there.
 */
#include "common/utf8.h"

namespace ombrail {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Decodes one well-formed sequence at `i`; answers its length, or the length of
// the maximal subpart of an ill-formed one (at least 1) with `ok` false.
std::size_t decode(std::string_view s, std::size_t i, char32_t& code_point, bool& ok) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  ok = false;
  if (lead < 0x80) {
    code_point = lead;
    ok = true;
    return 1;
  }
  std::size_t needed;
  // The range allowed for the second byte. The lead narrows it: E0 and F0 raise the low end to
  // exclude overlong forms, ED lowers the high end to exclude surrogates, and F4 lowers it to stay
  // within U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A stray continuation byte, C0, C1 or anything from F5 up can start no sequence.
    return 1;
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < needed; ++k) {
    if (i + length >= s.size()) return length;
    const unsigned char next = byte(i + length);
    // The offending byte is not counted, so it is decoded afresh: E2 82 41 becomes one U+FFFD
    // followed by "A".
    if (next < low || next > high) return length;
    low = 0x80;
    high = 0xBF;
    // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
    code_point = (code_point << 6) | (next & 0x3F);
    ++length;
  }
  ok = true;
  return length;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Most text is ASCII: it needs no decoding.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t code_point;
    bool ok;
    i += decode(text, i, code_point, ok);
    if (!ok) return false;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  // Only a first estimate: a single bad byte grows to three.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t code_point;
    bool ok;
    const std::size_t length = decode(bytes, i, code_point, ok);
    if (ok) {
      out.append(bytes.substr(i, length));
    } else {
      out.append(REPLACEMENT);
    }
    i += length;
  }
  return out;
}

std::size_t skip_unicode_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t code_point;
    bool ok;
    const std::size_t length = decode(text, i, code_point, ok);
    if (!ok || !is_white_space(code_point)) return i;
    i += length;
  }
  return i;
}

}  // namespace ombrail
