#include "database/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// The two characters of every 12 bits, first character in the low byte, so a
// value of many megabytes is written two characters per lookup.
constexpr std::array<std::uint16_t, 4096> make_pair_table() {
  std::array<std::uint16_t, 4096> table{};
  for (unsigned i = 0; i < 4096; ++i) {
    table[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(ALPHABET[i >> 6]) |
                                          static_cast<unsigned char>(ALPHABET[i & 63]) << 8);
  }
  return table;
}

constexpr auto PAIRS = make_pair_table();

static_assert(std::endian::native == std::endian::little, "the pairs are stored as little-endian words");

}  // namespace

std::string base64_encode(const unsigned char* bytes, std::size_t size) {
  std::string out;
  base64_append(out, bytes, size);
  return out;
}

void base64_append(std::string& out, const unsigned char* bytes, std::size_t size) {
  const std::size_t start = out.size();
  out.resize(start + (size + 2) / 3 * 4);
  char* next = out.data() + start;
  std::size_t i = 0;
  // Six bytes at a time, read as one big-endian word (eight bytes, so while
  // eight remain), give eight characters written at once.
  for (; i + 8 <= size; i += 6) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    word = __builtin_bswap64(word);
    const std::uint64_t chars = std::uint64_t{PAIRS[(word >> 52) & 4095]} |
                                std::uint64_t{PAIRS[(word >> 40) & 4095]} << 16 |
                                std::uint64_t{PAIRS[(word >> 28) & 4095]} << 32 |
                                std::uint64_t{PAIRS[(word >> 16) & 4095]} << 48;
    std::memcpy(next, &chars, sizeof chars);
    next += sizeof chars;
  }
  for (; i + 3 <= size; i += 3) {
    const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    const std::uint32_t chars = std::uint32_t{PAIRS[group >> 12]} | std::uint32_t{PAIRS[group & 4095]} << 16;
    std::memcpy(next, &chars, sizeof chars);
    next += sizeof chars;
  }
  if (const std::size_t rest = size - i; rest > 0) {
    const unsigned group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    *next++ = ALPHABET[(group >> 18) & 63];
    *next++ = ALPHABET[(group >> 12) & 63];
    *next++ = rest == 2 ? ALPHABET[(group >> 6) & 63] : '=';
    *next++ = '=';
  }
}

std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Padding is one or two "=" closing the last group, never more, never elsewhere.
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<unsigned char> out(text.size() / 4 * 3 - padding);
  unsigned char* next = out.data();
  const std::size_t whole = padding == 0 ? text.size() : text.size() - 4;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < whole; i += 4) {
    const int a = DECODE[in[i]], b = DECODE[in[i + 1]], c = DECODE[in[i + 2]], d = DECODE[in[i + 3]];
    if ((a | b | c | d) < 0) return std::nullopt;
    const unsigned group = (a << 18) | (b << 12) | (c << 6) | d;
    *next++ = static_cast<unsigned char>(group >> 16);
    *next++ = static_cast<unsigned char>(group >> 8);
    *next++ = static_cast<unsigned char>(group);
  }
  if (padding > 0) {
    const std::size_t i = whole;
    const int a = DECODE[in[i]], b = DECODE[in[i + 1]], c = padding == 2 ? 0 : DECODE[in[i + 2]];
    if ((a | b | c) < 0) return std::nullopt;
    const unsigned group = (a << 18) | (b << 12) | (c << 6);
    // The bits that make up no whole byte must be zero, so each byte string
    // has exactly one accepted spelling.
    if ((padding == 2 ? group & 0xffff : group & 0xff) != 0) return std::nullopt;
    *next++ = static_cast<unsigned char>(group >> 16);
    if (padding == 1) *next++ = static_cast<unsigned char>(group >> 8);
  }
  return out;
}

}  // namespace ombrail
