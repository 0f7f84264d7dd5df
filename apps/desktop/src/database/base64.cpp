#include "database/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/large_buffer.h"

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

// Six bytes from `i`, read as one big-endian word of eight (so eight must
// remain), give eight characters written at once.
inline void encode_six(const unsigned char* bytes, std::size_t& i, char*& next) {
  std::uint64_t word;
  std::memcpy(&word, bytes + i, sizeof word);
  word = __builtin_bswap64(word);
  const std::uint64_t chars = std::uint64_t{PAIRS[(word >> 52) & 4095]} | std::uint64_t{PAIRS[(word >> 40) & 4095]} << 16 |
                              std::uint64_t{PAIRS[(word >> 28) & 4095]} << 32 | std::uint64_t{PAIRS[(word >> 16) & 4095]} << 48;
  std::memcpy(next, &chars, sizeof chars);
  i += 6;
  next += sizeof chars;
}

#if defined(__x86_64__)
// 24 bytes to 32 characters per step with AVX2, from byte `i` (at least 4:
// each step reads the 4 bytes before its own) while 28 remain; returns where
// it stopped. The bytes are spread so that each 32-bit lane holds one group
// of three, their four 6-bit values moved apart by two multiplications, and
// each value turned into its character by the offset of its range.
__attribute__((target("avx2"))) std::size_t encode_avx2(const unsigned char* bytes, std::size_t i, std::size_t size,
                                                        char*& next) {
  const __m256i spread = _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1,  //
                                         14, 15, 13, 14, 11, 12, 10, 11, 8, 9, 7, 8, 5, 6, 4, 5);
  // 'A' - 0, 'a' - 26, '0' - 52 (ten times), '+' - 62, '/' - 63, per 128-bit half.
  const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0,  //
                                           65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
  for (; i >= 4 && i + 28 <= size; i += 24) {
    const __m256i in =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i - 4)), spread);
    const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0fc0fc00)),
                                            _mm256_set1_epi32(0x04000040));
    const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003f03f0)),
                                           _mm256_set1_epi32(0x01000010));
    const __m256i values = _mm256_or_si256(high, low);
    // 0 for 0-25, 1 for 26-51, then 2-13 for 52-63: the offset's index.
    const __m256i range = _mm256_sub_epi8(_mm256_subs_epu8(values, _mm256_set1_epi8(51)),
                                          _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
    const __m256i chars = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(next), chars);
    next += 32;
  }
  return i;
}

// Asked once, before main may have run: the detection is started here first.
const bool HAS_AVX2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

std::string base64_encode(const unsigned char* bytes, std::size_t size) {
  std::string out;
  base64_append(out, bytes, size);
  return out;
}

void base64_append(std::string& out, const unsigned char* bytes, std::size_t size) {
  const std::size_t start = out.size();
  const std::size_t length = (size + 2) / 3 * 4;
  out.reserve(start + length);
  advise_large_buffer(out.data() + start, length);
  out.resize(start + length);
  char* next = out.data() + start;
  std::size_t i = 0;
#if defined(__x86_64__)
  if (HAS_AVX2 && size >= 64) {
    encode_six(bytes, i, next);  // the wide steps read behind them
    i = encode_avx2(bytes, i, size, next);
  }
#endif
  while (i + 8 <= size) encode_six(bytes, i, next);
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
  std::vector<unsigned char> out;
  out.reserve(text.size() / 4 * 3 - padding);
  advise_large_buffer(out.data(), out.capacity());
  out.resize(text.size() / 4 * 3 - padding);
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
