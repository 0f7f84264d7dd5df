/*
 * Finds a command by searching the service modules' tables in turn, and runs it so that an
 * exception becomes an ordinary error answer.
 */
#include "commands/command_table.h"

#include <array>

namespace ombrail {

const CommandEntry* find_command(std::string_view name) {
  const std::array groups = {
      database_command_entries(),
      backup_command_entries(),
  };
  for (auto group : groups) {
    for (const auto& entry : group) {
      // The pointer outlives groups, because it leads into the modules' static tables.
      if (entry.name == name) return &entry;
    }
  }
  return nullptr;
}

CommandAnswer run_command(const CommandEntry& entry, const AppState& state, const nlohmann::json& args) {
  try {
    return entry.run(state, args);
  } catch (...) {
    return CommandAnswer::error(task_interrupted());
  }
}

}  // namespace ombrail
