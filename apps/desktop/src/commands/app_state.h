// The one shared state of the commands, registered at start before any
// command can arrive and read-only for the life of the process.
#pragma once

#include <filesystem>
#include <memory>

#include "database/database_registry.h"

namespace ombrail {

struct AppState {
  SharedRegistry registry;
  std::shared_ptr<const std::filesystem::path> backup_config_path;
};

// The state of a program whose databases live in <data>/db and whose backup
// settings are <config>/backup.json.
AppState make_app_state(const std::filesystem::path& data_folder, const std::filesystem::path& config_folder);

}  // namespace ombrail
