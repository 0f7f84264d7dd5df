/*
 * Builds the commands' shared state from two folders; copies of that state share one registry and
 * one settings path.
 */
#include "commands/app_state.h"

namespace ombrail {

AppState make_app_state(const std::filesystem::path& data_folder, const std::filesystem::path& config_folder) {
  return {std::make_shared<DatabaseRegistry>(data_folder / "db"),
          std::make_shared<const std::filesystem::path>(config_folder / "backup.json")};
}

}  // namespace ombrail
