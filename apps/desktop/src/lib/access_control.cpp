/*
 * Looks a command up in the sorted grant table and, when a grant fits the caller's window and
 * origin, returns that grant's URL patterns in the form url_in_scope() takes.
 */
#include "lib/access_control.h"

#include <algorithm>

namespace ombrail {

namespace {

bool glob_match(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. With
      // "*ab" on "aab", b fails against the second a, the star takes the first a, and "ab" then
      // fits.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

Result<GrantScope, std::string> check_access(const AppConfig& config, std::string_view command, const Caller& caller,
                                             std::string_view own_origin) {
  // The binary search needs the grants in command order. Among those of one command the first that
  // fits decides, and scopes are not merged.
  auto range = std::equal_range(config.grants.begin(), config.grants.end(), CommandGrant{command, {}, false, {}},
                                [](const CommandGrant& a, const CommandGrant& b) { return a.command < b.command; });
  for (auto it = range.first; it != range.second; ++it) {
    if (!glob_match(it->window, caller.window_label)) continue;
    if (it->local && caller.origin != own_origin) continue;
    return it->url_scope;
  }
  return unexpected("Command " + std::string(command) + " not allowed by ACL");
}

bool url_in_scope(std::string_view url, GrantScope scope) {
  return std::any_of(scope.begin(), scope.end(), [&](std::string_view pattern) { return glob_match(pattern, url); });
}

}  // namespace ombrail
