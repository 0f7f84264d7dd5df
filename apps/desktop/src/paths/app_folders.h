// The program's per-user folders: data (databases in "db", web data) under
// $XDG_DATA_HOME, settings (backup.json, window state) under $XDG_CONFIG_HOME.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/app_identity.h"

namespace ombrail {

// Empty when neither the XDG variable nor a home folder can be found.
std::optional<std::filesystem::path> app_data_folder();
std::optional<std::filesystem::path> app_config_folder();

}  // namespace ombrail
