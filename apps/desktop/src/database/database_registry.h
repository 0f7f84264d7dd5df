// The one registry of open databases of the process. Its mutex is held for
// the whole work of a database command, so database commands run one at a time.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "database/open_database.h"

namespace ombrail {

struct DatabaseRegistry {
  explicit DatabaseRegistry(std::filesystem::path databases_folder)
      : databases_folder(std::move(databases_folder)) {}

  // Set once at creation and read without the mutex.
  const std::filesystem::path databases_folder;

  // Guards `open`; a connection in the map is used only under it.
  std::mutex mutex;
  std::map<std::string, OpenDatabase> open;

  // Set by a restore while it holds the mutex; never cleared.
  std::atomic<bool> closing{false};
};

using SharedRegistry = std::shared_ptr<DatabaseRegistry>;

}  // namespace ombrail
