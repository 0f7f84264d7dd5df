// Release versions as the update manifest and the program write them:
// MAJOR.MINOR.PATCH, optionally followed by "-" and dot-separated pre-release
// identifiers and "+" build metadata, ordered by the rules of semantic
// versioning (a pre-release comes before its release; build metadata counts
// for nothing).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrail {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;
};

// Nothing when the text is not such a version (leading zeros, blanks, a
// missing part, a number too large).
std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as `a` is older than, the same as or newer than `b`.
int compare_versions(const Version& a, const Version& b);

}  // namespace ombrail
