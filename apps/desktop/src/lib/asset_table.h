// The embedded web application: each file of its build compressed with
// brotli, looked up by its path ("/index.html", "/assets/app-1a2b.js"), and
// the hashes of its script files that complete the content security policy.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ombrail {

struct AssetEntry {
  std::string_view key;
  std::span<const unsigned char> data;  // one brotli stream
};

struct AssetTable {
  std::span<const AssetEntry> entries;            // ascending key
  std::span<const std::string_view> script_hashes;  // "'sha256-…'", ascending
};

// The table this executable was built with (generated).
const AssetTable& embedded_assets();

}  // namespace ombrail
