// Standard base64 (alphabet A-Z a-z 0-9 + /) with "=" padding: the wire form of BLOBs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrail {

std::string base64_encode(const unsigned char* bytes, std::size_t size);

// Appends the encoding to `out`, sized once: large values are written in place.
void base64_append(std::string& out, const unsigned char* bytes, std::size_t size);

// Accepts only the canonical padded form a standard encoder writes: length a
// multiple of four, padding only at the end and only as needed, no blanks,
// and zero bits below the last whole byte. Anything else gives nullopt.
std::optional<std::vector<unsigned char>> base64_decode(std::string_view text);

}  // namespace ombrail
