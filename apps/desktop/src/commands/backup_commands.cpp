/*
 * Adapts the backup and set-aside bodies to the command table. A wrapper reads its required
 * arguments, returns a refusal at the first bad one, then calls its body with the shared registry,
 * the settings path or both, and turns the result into an answer. The table near the end ties the
 * wrappers to the names a call carries, and the restart check is applied to an answer once it
 * exists.
 */
#include "commands/backup_commands.h"

#include <array>

#include "backups/backup_config.h"
#include "backups/backup_listing.h"
#include "backups/restore_backup.h"
#include "backups/run_backup.h"
#include "backups/set_aside_database.h"
#include "commands/arguments.h"

namespace ombrail {

namespace {

CommandAnswer config_get(const AppState& state, const nlohmann::json&) {
  // The settings are fetched through the path on every call, because the state holds only the path
  // and no loaded copy.
  return CommandAnswer::success_text(backup_config_to_json(get_backup_config(*state.backup_config_path)));
}

CommandAnswer config_set(const AppState& state, const nlohmann::json& args) {
  auto config = value_argument(args, "backup_config_set", "config");
  if (!config) return CommandAnswer::refusal(config.error());
  // The config goes on as raw JSON of any type, even null, and set_backup_config's result decides
  // between error and success. The reply is written from that result, not from the page's own
  // value.
  auto saved = set_backup_config(*state.backup_config_path, config->get());
  if (!saved) return CommandAnswer::error(std::move(saved).error());
  return CommandAnswer::success_text(backup_config_to_json(*saved));
}

CommandAnswer list(const AppState& state, const nlohmann::json& args) {
  auto name = text_argument(args, "backup_list", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  auto entries = list_backups(*state.backup_config_path, *name);
  if (!entries) return CommandAnswer::error(std::move(entries).error());
  return CommandAnswer::success_text(backup_list_to_json(*entries));
}

CommandAnswer run(const AppState& state, const nlohmann::json& args) {
  auto name = text_argument(args, "backup_run", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  auto entry = run_backup(*state.registry, *state.backup_config_path, *name);
  if (!entry) return CommandAnswer::error(std::move(entry).error());
  return CommandAnswer::success_text(backup_entry_to_json(*entry));
}

CommandAnswer restore(const AppState& state, const nlohmann::json& args) {
  auto name = text_argument(args, "backup_restore", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  // The name is read first, so a call lacking both arguments is refused for the name.
  auto path = text_argument(args, "backup_restore", "path");
  if (!path) return CommandAnswer::refusal(path.error());
  auto restored = restore_backup(*state.registry, *state.backup_config_path, *name, *path);
  if (!restored) return CommandAnswer::error(std::move(restored).error());
  // success_text takes finished JSON, so these four characters are the value null and not a
  // string.
  return CommandAnswer::success_text("null");
}

CommandAnswer set_aside(const AppState& state, const nlohmann::json& args) {
  auto name = text_argument(args, "db_set_aside", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  auto kept = set_aside_database(*state.registry, *name);
  if (!kept) return CommandAnswer::error(std::move(kept).error());
  // The value is an ordered_json, which keeps its members in the order they were inserted.
  return CommandAnswer::success(set_aside_file_to_json(*kept));
}

constexpr std::array entries = {
    CommandEntry{"backup_config_get", config_get},
    CommandEntry{"backup_config_set", config_set},
    CommandEntry{"backup_list", list},
    CommandEntry{"backup_run", run},
    CommandEntry{"backup_restore", restore},
    CommandEntry{"db_set_aside", set_aside},
};

}  // namespace

std::span<const CommandEntry> backup_command_entries() { return entries; }

bool answer_requests_restart(std::string_view command, const CommandAnswer& answer) {
  // A refused or failed restore has ok false, so it does not ask for a restart.
  return command == "backup_restore" && answer.ok;
}

}  // namespace ombrail
