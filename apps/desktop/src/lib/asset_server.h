// Turns a request of the web view to the program's asset origin into a
// response. Nothing is cached: every request decompresses its file again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "lib/app_config.h"
#include "lib/asset_table.h"

namespace ombrail {

struct AssetResponse {
  std::string body;
  std::string mime_type;
  std::optional<std::string> content_security_policy;  // HTML pages only
};

const AssetEntry* find_asset(const AssetTable& table, std::string_view key);

// The policy of an HTML page: the configured directives, `script-src`
// completed by the script hashes, "name src src; name src".
std::string page_policy(const AppConfig& config, const AssetTable& table);

std::string_view mime_type_for(std::string_view key);

// `path` is the URL path of the request (without query or fragment). A path
// with no entry is answered with the entry page; the failure reads
// "asset not found: <path>".
Result<AssetResponse, std::string> serve_asset(const AppConfig& config, const AssetTable& table,
                                               std::string_view path);

}  // namespace ombrail
