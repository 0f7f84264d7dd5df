/*
 * Pins the values that the build puts into app_config(): identity, windows, content policy,
 * updater address and command grants. Each test reads the same configuration and compares it with
 * literals, so a change to the settings must be repeated here. Where two settings have to agree,
 * such as the account origin in the policy and in the updater address, one is derived from the
 * other.
 */
#include "lib/app_config.h"

#include <gtest/gtest.h>

#include "common/app_identity.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ombrail {
namespace {

// Copies a directive's sources into strings so that they compare with a plain vector. An absent
// directive gives an empty list, which fails every comparison below, as none of them expects an
// empty one.
std::vector<std::string> sources(std::string_view directive) {
  for (const auto& d : app_config().csp) {
    if (d.name == directive) return {d.sources.begin(), d.sources.end()};
  }
  return {};
}

TEST(AppConfig, IdentityAndWindowComeFromTheConfigurationFile) {
  const auto& config = app_config();
  EXPECT_EQ(config.product_name, "Ombrail");
  EXPECT_EQ(config.version, "0.6.0");
  EXPECT_EQ(config.identifier, APP_IDENTIFIER);  // the folders and the keyring use the constant
  EXPECT_EQ(config.package_name, "ombrail-desktop");
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowEntry* main = find_window_entry(config, "main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->title, "Ombrail");
  // The order is width, height, minimum width, minimum height; one vector comparison shows all
  // four values when one differs.
  EXPECT_EQ(std::vector<int>({main->width, main->height, main->min_width, main->min_height}),
            std::vector<int>({1280, 800, 900, 600}));
  EXPECT_EQ(find_window_entry(config, "other"), nullptr);
  EXPECT_EQ(std::vector<std::string>(config.deep_link_schemes.begin(), config.deep_link_schemes.end()),
            std::vector<std::string>{"ombrail"});
}

TEST(AppConfig, PolicyAndUpdaterUseTheAccountOriginOfTheBuild) {
  const auto& config = app_config();
  std::vector<std::string> names;
  for (const auto& d : config.csp) names.emplace_back(d.name);
  // The names must be in ascending order. The check lets equal neighbours pass, so a repeated
  // directive would show up in the count of 10 instead.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(sources("frame-ancestors"), std::vector<std::string>{"'none'"});
  EXPECT_EQ(sources("object-src"), std::vector<std::string>{"'none'"});
  EXPECT_EQ(sources("script-src"), (std::vector<std::string>{"'self'", "'wasm-unsafe-eval'"}));
  EXPECT_EQ(sources("style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
  // The tests are built against a loopback account server; no IPC sources.
  EXPECT_TRUE(config.account_origin.starts_with("https://127.0.0.1:") || config.account_origin.starts_with("http://127.0.0.1:"))
      << config.account_origin;
  // The research reader fetches a stored file from its object URL.
  EXPECT_EQ(sources("connect-src"), (std::vector<std::string>{"'self'", "blob:", std::string(config.account_origin)}));
  // Built from the same origin that connect-src admits, so the two cannot drift apart unnoticed.
  EXPECT_EQ(config.updater_endpoint, std::string(config.account_origin) + "/desktop/latest.json");
  // Not a development build: no development server.
  EXPECT_EQ(config.dev_url, "");
}

TEST(AppConfig, GrantsAreTheOwnCommandsAndTheFacilitiesThePageCalls) {
  std::vector<std::string> keys;
  for (const auto& grant : app_config().grants) {
    keys.emplace_back(grant.command);
    EXPECT_EQ(grant.window, "main") << grant.command;
    EXPECT_TRUE(grant.local) << grant.command;
    // Both sides must be equal: the grant for open_url has to carry a scope, and each other grant
    // has to have none.
    EXPECT_EQ(grant.url_scope.empty(), grant.command != "plugin:opener|open_url") << grant.command;
  }
  const std::vector<std::string> expected = {
      "app_info", "backup_config_get", "backup_config_set", "backup_list", "backup_restore", "backup_run",
      "db_batch", "db_close", "db_destroy", "db_select", "db_set_aside", "db_size",
      "plugin:deep-link|get_current", "plugin:dialog|open", "plugin:event|listen", "plugin:event|unlisten",
      "plugin:menu|append", "plugin:menu|new", "plugin:menu|set_as_app_menu", "plugin:opener|open_url",
      "plugin:process|restart", "plugin:resources|close", "plugin:updater|check",
      "plugin:updater|download_and_install", "plugin:window|destroy", "plugin:window|set_fullscreen",
      "secret_delete", "secret_get", "secret_set"};
  // The comparison covers order as well as content: the grants must stay sorted by command, and
  // adding or dropping one fails here until the list follows.
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace ombrail
