// Proving a chosen backup before it may replace a database: its header, a
// byte-for-byte copy beside the database, and SQLite's own checks on that
// copy (integrity, schema version, the program's tables).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "common/result.h"
#include "error/command_error.h"

namespace ombrail {

inline constexpr std::array<std::string_view, 13> REQUIRED_TABLES = {
    "docs",     "updates",  "outbox",       "cursors", "sync_bases", "actions",        "conflicts",
    "projects", "writing_days", "settings", "assets",  "asset_data", "search_indexes",
};

// True when the next 16 bytes of the file are "SQLite format 3" and a zero byte.
bool check_sqlite_header(int fd);

// Copies the chosen backup to the staging path, flushed to the disk. After
// a failure a partial staging file may remain; the caller removes it.
CommandResult<> copy_backup_file(const std::filesystem::path& backup_path, const std::filesystem::path& staging_path);

// Reads the staging file as a file, then as a database of this program.
CommandResult<> validate_staged_backup(const std::filesystem::path& staging_path);

// The steps of the database test; a failure is SQLite's code.
Result<std::int64_t, int> read_user_version(sqlite3_stmt* statement);
Result<std::vector<std::string>, int> read_table_names(sqlite3_stmt* statement);
bool has_required_tables(const std::vector<std::string>& names);

// "sauvegarde illisible": SQLite's own failure is not shown.
CommandError unreadable_backup();

}  // namespace ombrail
