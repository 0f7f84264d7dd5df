/*
 * Answers a request path from the table of compressed files. serve_asset() turns the path into a
 * key, finds its entry or falls back to the entry page, and decompresses the data. The type comes
 * from the key's suffix, and HTML pages also get a policy built from the configuration and the
 * script hashes. The tables are only read, so no state is kept between requests.
 */
#include "lib/asset_server.h"

#include <algorithm>
#include <array>
#include <memory>

#include <brotli/decode.h>

#include "common/utf8.h"

namespace ombrail {

namespace {

constexpr std::string_view ENTRY_PAGE = "/index.html";

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

std::optional<std::string> decompress(std::span<const unsigned char> data) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::string out;
  std::array<uint8_t, 65536> chunk{};
  size_t available_in = data.size();
  const uint8_t* next_in = data.data();
  for (;;) {
    size_t available_out = chunk.size();
    uint8_t* next_out = chunk.data();
    auto status = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    if (status == BROTLI_DECODER_RESULT_SUCCESS) return out;
    // The whole input was given at the start, so a decoder asking for more means a truncated
    // stream and fails like a corrupt one.
    if (status != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// File names may reach us percent-encoded; a malformed escape stays as it is.
std::string percent_decode(std::string_view path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    // Both digits must lie inside the path: "%41" becomes "A", while a final "%4" is copied as it
    // stands.
    if (path[i] == '%' && i + 2 < path.size()) {
      int high = hex_digit(path[i + 1]), low = hex_digit(path[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(path[i]);
  }
  return out;
}

}  // namespace

const AssetEntry* find_asset(const AssetTable& table, std::string_view key) {
  // Needs entries in ascending key order. The search stops at the first key not less than the
  // wanted one, so equality is still to be checked.
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                             [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
  if (it == table.entries.end() || it->key != key) return nullptr;
  return &*it;
}

std::string page_policy(const AppConfig& config, const AssetTable& table) {
  std::string policy;
  for (const auto& directive : config.csp) {
    if (!policy.empty()) policy += "; ";
    policy += directive.name;
    for (auto source : directive.sources) {
      policy += ' ';
      policy += source;
    }
    // The hashes join an existing script-src directive; when the configuration has none, they
    // appear nowhere in the policy.
    if (directive.name == "script-src") {
      for (auto hash : table.script_hashes) {
        policy += ' ';
        policy += hash;
      }
    }
  }
  return policy;
}

std::string_view mime_type_for(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},          {".svg", "image/svg+xml"},  {".json", "application/json"},
      {".woff2", "font/woff2"},      {".png", "image/png"},      {".txt", "text/plain"},
  };
  for (auto [suffix, type] : types) {
    if (ends_with(key, suffix)) return type;
  }
  return "application/octet-stream";
}

Result<AssetResponse, std::string> serve_asset(const AppConfig& config, const AssetTable& table,
                                               std::string_view path) {
  std::string key = (path.empty() || path == "/") ? std::string(ENTRY_PAGE) : percent_decode(path);
  // front() has a character to read: an empty path was replaced by the entry page, and decoding a
  // non-empty one yields at least one byte.
  if (key.front() != '/') key.insert(key.begin(), '/');
  const AssetEntry* entry = find_asset(table, key);
  if (entry == nullptr) entry = find_asset(table, ENTRY_PAGE);
  if (entry == nullptr) return unexpected("asset not found: " + std::string(path));

  auto bytes = decompress(entry->data);
  if (!bytes) return unexpected("asset not found: " + std::string(path));
  // The type follows the entry found, not the path asked for, so an unknown "/settings" answered
  // with the entry page is still text/html and gets the policy.
  AssetResponse response{std::move(*bytes), std::string(mime_type_for(entry->key)), std::nullopt};
  if (ends_with(entry->key, ".html")) {
    response.body = replace_invalid_utf8(response.body);
    response.content_security_policy = page_policy(config, table);
  }
  return response;
}

}  // namespace ombrail
