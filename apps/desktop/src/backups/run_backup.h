// Making a backup: a consistent copy of one database, written by SQLite over
// a read-only connection of its own into the backup folder, first under a
// hidden partial name, then under its stamped name once it is on the disk;
// then the rotation of that database's older backups.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "backups/backup_listing.h"
#include "common/result.h"
#include "database/database_registry.h"
#include "error/sql_error.h"

namespace ombrail {

// "VACUUM INTO ?1" on a borrowed connection, the target bound as text.
// Answers SQLite's change count, or the SQLite failure unmapped.
Result<int, SqlError> vacuum_into(sqlite3* connection, std::string target);

// The body of backup_run.
CommandResult<BackupEntry> run_backup(const DatabaseRegistry& registry, const std::filesystem::path& config_path,
                                      std::string_view name);

// The same, with the stamp taken from `now` instead of the clock.
CommandResult<BackupEntry> run_backup_at(const DatabaseRegistry& registry, const std::filesystem::path& config_path,
                                         std::string_view name, std::time_t now);

}  // namespace ombrail
