// The built-in configuration: everything the shell knows about the program
// before its window opens. It is generated at build time from the
// configuration file and the capability files beside this program and carried
// as constants; nothing of it is read from disk at start.
#pragma once

#include <span>
#include <string_view>

namespace ombrail {

struct WindowEntry {
  std::string_view label;
  std::string_view url;  // relative to the program's own asset origin
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  bool resizable;
  bool center;
};

// One directive of the content security policy with its sources.
struct CspDirective {
  std::string_view name;
  std::span<const std::string_view> sources;
};

// One grant of a command to a window. `local`: only a page of the program's
// own asset origin may use it. `url_scope`: patterns that a URL argument must
// match ("https://*"); empty when the command has no scope.
struct CommandGrant {
  std::string_view command;
  std::string_view window;
  bool local;
  std::span<const std::string_view> url_scope;
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::string_view authors;
  std::string_view description;
  std::span<const WindowEntry> windows;
  std::span<const CspDirective> csp;  // ascending directive name
  std::span<const std::string_view> deep_link_schemes;
  std::string_view account_origin;  // https origin of the account server
  std::string_view updater_endpoint;
  std::string_view updater_pubkey;
  std::string_view updater_installer;  // command words; the package's path is added last
  std::string_view dev_url;  // the development page server; empty in a released build
  std::span<const CommandGrant> grants;  // ascending command key
};

// The program's own configuration (generated).
const AppConfig& app_config();

// The window entry with this label, or null.
const WindowEntry* find_window_entry(const AppConfig& config, std::string_view label);

}  // namespace ombrail
