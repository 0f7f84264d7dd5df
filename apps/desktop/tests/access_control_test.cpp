/*
 * Exercises the gate that decides which page may run which command. check_access takes the
 * configuration, the command, the caller's window and origin, and the app's own origin; it answers
 * with either the URL scope of the grant or a refusal text. The second test passes such a scope on
 * to url_in_scope, which judges single addresses.
 */
#include "lib/access_control.h"

#include <gtest/gtest.h>

#include "lib/navigation.h"

namespace ombrail {
namespace {

// The caller that the grants are meant for; the refused rows below change its window or origin, or
// ask for a command without a grant.
const Caller page{"main", std::string(ASSET_ORIGIN)};

TEST(AccessControl, ChecksCommandWindowAndOrigin) {
  struct Case {
    const char* command;
    Caller caller;
    bool allowed;
  };
  const Case cases[] = {
      {"db_select", page, true},
      {"app_info", page, true},
      {"db_select", {"settings", std::string(ASSET_ORIGIN)}, false},
      {"db_select", {"main", "https://example.org"}, false},
      {"db_select", {"main", "ombrail-app://localhost:8080"}, false},
      {"db_select", {"main", ""}, false},
      {"plugin:dialog|open", page, true},
      {"plugin:dialog|message", page, false},
      {"plugin:process|restart", page, true},
      {"plugin:process|exit", page, false},
      {"plugin:window|set_title", page, false},
      {"plugin:window-state|save_window_state", page, false},
      {"not_a_command", page, false},
      {"DB_SELECT", page, false},
  };
  for (const auto& c : cases) {
    auto result = check_access(app_config(), c.command, c.caller, ASSET_ORIGIN);
    EXPECT_EQ(result.has_value(), c.allowed) << c.command << " from " << c.caller.window_label << " " << c.caller.origin;
    if (!c.allowed) {
      // The text names only the command, so a wrong window, a wrong origin and an unknown command
      // all read the same to the caller.
      EXPECT_EQ(result.error(), "Command " + std::string(c.command) + " not allowed by ACL");
    }
  }
}

TEST(AccessControl, OpenerScopeAdmitsOnlyHttpsAndMail) {
  auto scope = check_access(app_config(), "plugin:opener|open_url", page, ASSET_ORIGIN);
  ASSERT_TRUE(scope.has_value());
  EXPECT_TRUE(url_in_scope("https://ombrail.app/aide", *scope));
  EXPECT_TRUE(url_in_scope("mailto:aide@example.org", *scope));
  EXPECT_FALSE(url_in_scope("http://example.org", *scope));
  EXPECT_FALSE(url_in_scope("file:///etc/passwd", *scope));
  EXPECT_FALSE(url_in_scope("javascript:alert(1)", *scope));
  // The scheme has to match from the first character, not somewhere inside the address.
  EXPECT_FALSE(url_in_scope("xhttps://example.org", *scope));
}

}  // namespace
}  // namespace ombrail
