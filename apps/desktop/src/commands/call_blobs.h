// BLOB values in a page call's text. A research PDF of 50 MiB crosses the
// seam as base64 inside the call's JSON; nlohmann's reader would build that
// string one character at a time and the value would then be decoded from a
// copy. Instead, before the call is read, each `"$b64"` member's string is
// decoded once, straight from the text into bytes, and cut out of the text;
// the reader sees an empty string there and the bytes take its place as a
// binary value (see read_page_call).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrail {

struct CutBlob {
  std::size_t ordinal;  // which string value of the text it was, counting from 0 in text order
  std::vector<std::uint8_t> bytes;
};

struct CutCall {
  std::string text;           // the call's text with each cut string left empty; empty when none was cut
  std::vector<CutBlob> blobs;  // in text order
};

// A string value of a member spelt exactly "$b64", with no escape in it.
struct Base64String {
  std::size_t open;     // the text's position of its opening quote
  std::size_t close;    // and of its closing quote
  std::size_t ordinal;  // which string value of the text it is, counting from 0 in text order
};

// Calls `found` for each such string of the text, in text order. The scan
// stops where the text is not well-formed.
void scan_base64_strings(std::string_view text, const std::function<void(const Base64String&)>& found);

// Cuts every string that is the value of a member spelt exactly "$b64" and
// holds canonical base64 with no escape. Anything else stays in the text as
// it was, for the reader to take or refuse as before; so does all of a text
// that is not well-formed where the scan looks.
CutCall cut_blobs(std::string_view text);

}  // namespace ombrail
