#include "paths/app_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ombrail {

namespace {

std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::filesystem::path(home);
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return std::filesystem::path(entry->pw_dir);
  }
  return std::nullopt;
}

// XDG base folders must be absolute; a relative value is ignored, as the
// base-directory rules say, and the default under the home folder is used.
std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* default_below_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return std::filesystem::path(value) / std::string(APP_IDENTIFIER);
  }
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / default_below_home / std::string(APP_IDENTIFIER);
}

}  // namespace

std::optional<std::filesystem::path> app_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> app_config_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

}  // namespace ombrail
