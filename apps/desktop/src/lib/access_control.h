// The access check made for every call of the page, before dispatch: a call
// runs only when the tables grant its command key ("db_select",
// "plugin:window|destroy") to the calling window for the calling page's origin.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "lib/app_config.h"

namespace ombrail {

// The caller as the platform layer reports it.
struct Caller {
  std::string window_label;
  std::string origin;  // "<scheme>://<host>[:port]" of the page in that window
};

// The URL patterns of the matching grants ("https://*"); empty: no scope.
using GrantScope = std::span<const std::string_view>;

// Refused: the shell's text "Command <name> not allowed by ACL".
Result<GrantScope, std::string> check_access(const AppConfig& config, std::string_view command, const Caller& caller,
                                             std::string_view own_origin);

// A URL against scope patterns: "*" matches any run of characters.
bool url_in_scope(std::string_view url, GrantScope scope);

}  // namespace ombrail
