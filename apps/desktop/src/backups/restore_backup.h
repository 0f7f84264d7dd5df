// Restoring a backup in two halves: the command stages a proven copy beside
// the database under its pending name and shuts the database work down; the
// next start puts the pending file in place before any connection opens.
#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string_view>

#include "database/database_registry.h"
#include "error/command_error.h"

namespace ombrail {

inline constexpr std::string_view STAGING_SUFFIX = ".restore-pending.tmp";
inline constexpr std::string_view PENDING_SUFFIX = ".restore-pending";

// The body of backup_restore. On success the pending file is in place, the
// registry is closing and holds no connection: the program must restart.
CommandResult<> restore_backup(DatabaseRegistry& registry, const std::filesystem::path& config_path,
                               std::string_view name, std::string_view path);

// Renames <stem>.sqlite.restore-pending over <stem>.sqlite after removing
// the database's "-wal" and "-shm"; up to 20 attempts, `pause` apart.
CommandResult<> apply_pending_restore(const std::filesystem::path& databases_folder, std::string_view stem,
                                      std::chrono::milliseconds pause = std::chrono::milliseconds(100));

// The start-up pass over the databases folder, before any command can
// arrive: staging files left by an interrupted restore are removed, then
// every pending restore is applied. A restore that cannot be applied is
// reported as one line on `errors` and stays for the next start.
void finish_pending_restores(const std::filesystem::path& databases_folder, std::ostream& errors,
                             std::chrono::milliseconds pause = std::chrono::milliseconds(100));

}  // namespace ombrail
