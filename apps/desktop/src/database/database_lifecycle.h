// db_close, db_destroy and db_size: none of them opens a database, and none
// looks at the registry's closing flag, so they still run while a restore waits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "database/database_registry.h"

namespace ombrail {

// Takes the entry out under the lock and closes it after releasing the lock.
// Closing a name with no open connection succeeds.
CommandResult<> close_database(DatabaseRegistry& registry, std::string_view name);

// Under the lock for its whole work: takes the entry out, closes it, then
// deletes the database file, its "-wal" and its "-shm", stopping at the first
// deletion that fails (a missing file counts as deleted).
CommandResult<> destroy_database(DatabaseRegistry& registry, std::string_view name);

// The database file plus its "-wal" under the lock; the "-shm" never counts.
CommandResult<std::uint64_t> database_size(DatabaseRegistry& registry, std::string_view name);

// A file's length, links followed; a missing file is 0.
CommandResult<std::uint64_t> file_size_or_zero(const std::filesystem::path& path);

}  // namespace ombrail
