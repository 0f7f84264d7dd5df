/*
 * Walks raw JSON text without parsing it, to find the base64 strings under "$b64" and lift their
 * bytes out. The scan tells keys from values by the colon that follows and numbers only the
 * values, so a number still names the same string once the text is cut. The cutter copies the text
 * between the finds and leaves an empty string at each.
 */
#include "commands/call_blobs.h"

#include "database/base64.h"

namespace ombrail {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The position of the quote that closes the string opening at `open`, or npos.
std::size_t closing_quote(std::string_view text, std::size_t open) {
  std::size_t at = open + 1;
  for (;;) {
    at = text.find('"', at);
    if (at == std::string_view::npos) return at;
    // An odd run of backslashes escapes the quote and an even run is escaped backslashes: after
    // one the search goes on, after two the string ends.
    std::size_t backslashes = 0;
    while (at - backslashes > open + 1 && text[at - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at;
    ++at;
  }
}

}  // namespace

void scan_base64_strings(std::string_view text, const std::function<void(const Base64String&)>& found) {
  std::size_t ordinal = 0;      // string values met so far
  bool after_b64_key = false;   // the last token was the key "$b64" and its colon
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (is_blank(c)) {
      ++at;
      continue;
    }
    if (c != '"') {
      // A bracket, comma or digit between the key and a string clears the flag, so
      // {"$b64":["QQ=="]} reports nothing.
      after_b64_key = false;
      ++at;
      continue;
    }
    const std::size_t close = closing_quote(text, at);
    if (close == std::string_view::npos) break;
    const std::string_view content = text.substr(at + 1, close - at - 1);
    std::size_t next = close + 1;
    while (next < text.size() && is_blank(text[next])) ++next;
    if (next < text.size() && text[next] == ':') {
      after_b64_key = content == "$b64";
      at = next + 1;
      continue;
    }
    if (after_b64_key && content.find('\\') == std::string_view::npos) found({at, close, ordinal});
    after_b64_key = false;
    ++ordinal;
    at = close + 1;
  }
}

CutCall cut_blobs(std::string_view text) {
  CutCall cut;
  std::size_t copied = 0;  // text[0, copied) is already in cut.text
  scan_base64_strings(text, [&](const Base64String& found) {
    auto bytes = base64_decode(text.substr(found.open + 1, found.close - found.open - 1));
    // Nothing has been copied yet, so a string that fails to decode stays in the text with the
    // next piece.
    if (!bytes) return;
    if (cut.text.empty()) cut.text.reserve(text.size() - (found.close - found.open - 1));
    cut.text.append(text.substr(copied, found.open + 1 - copied));
    // The copy ended just after the opening quote and resumes at the closing one, which leaves "".
    copied = found.close;
    cut.blobs.push_back({found.ordinal, std::move(*bytes)});
  });
  if (!cut.blobs.empty()) cut.text.append(text.substr(copied));
  return cut;
}

}  // namespace ombrail
