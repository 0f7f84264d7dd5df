// The page's asynchronous commands by name. Each entry reads its arguments,
// runs its body on the calling thread and writes its answer; the shell runs
// entries on worker threads, the command host one after the other.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/app_state.h"
#include "commands/command_answer.h"

namespace ombrail {

struct CommandEntry {
  std::string_view name;
  CommandAnswer (*run)(const AppState& state, const nlohmann::json& args);
};

// Each service module lists its own commands.
std::span<const CommandEntry> database_command_entries();
std::span<const CommandEntry> backup_command_entries();

// The entry of an asynchronous command, or null when no such command exists.
const CommandEntry* find_command(std::string_view name);

// Runs an entry; a body that throws answers "internal" / "tâche interrompue".
CommandAnswer run_command(const CommandEntry& entry, const AppState& state, const nlohmann::json& args);

}  // namespace ombrail
