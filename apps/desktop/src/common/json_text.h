// The one JSON writer of the native side: answers, events and the settings
// file. Bytes that are not UTF-8 become U+FFFD instead of failing; "/" and
// non-ASCII characters are written as they are.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace ombrail {

// Compact, or indented by `indent` spaces per level with a line per member.
std::string write_json(const nlohmann::json& value, int indent = -1);
std::string write_json(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace ombrail
