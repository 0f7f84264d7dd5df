#include "database/base64.h"

#include <array>

namespace ombrail {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> make_decode_table() {
  std::array<signed char, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(ALPHABET[i])] = static_cast<signed char>(i);
  return table;
}

constexpr auto DECODE = make_decode_table();

}  // namespace

std::string base64_encode(const unsigned char* bytes, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += ALPHABET[(group >> 18) & 63];
    out += ALPHABET[(group >> 12) & 63];
    out += ALPHABET[(group >> 6) & 63];
    out += ALPHABET[group & 63];
  }
  if (const std::size_t rest = size - i; rest > 0) {
    const unsigned group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += ALPHABET[(group >> 18) & 63];
    out += ALPHABET[(group >> 12) & 63];
    out += rest == 2 ? ALPHABET[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding is one or two "=" closing the last group, never more, never elsewhere.
    std::size_t padding = 0;
    if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    int sextets[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < 4 - padding; ++k) {
      const int value = DECODE[static_cast<unsigned char>(text[i + k])];
      if (value < 0) return std::nullopt;
      sextets[k] = value;
    }
    const unsigned group = (sextets[0] << 18) | (sextets[1] << 12) | (sextets[2] << 6) | sextets[3];
    // The bits that make up no whole byte must be zero, so each byte string
    // has exactly one accepted spelling.
    if (padding == 2 && (group & 0xffff) != 0) return std::nullopt;
    if (padding == 1 && (group & 0xff) != 0) return std::nullopt;
    out.push_back(static_cast<unsigned char>(group >> 16));
    if (padding < 2) out.push_back(static_cast<unsigned char>(group >> 8));
    if (padding < 1) out.push_back(static_cast<unsigned char>(group));
  }
  return out;
}

}  // namespace ombrail
