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

}  // namespace ombrail
