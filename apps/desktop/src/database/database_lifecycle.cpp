/*
 * Closes, deletes and measures databases by name, working from the registry's map and the files on
 * disk. Each operation checks the name before it takes the registry mutex. The mutex is not
 * recursive, so nothing called under it may lock the registry again.
 */
#include "database/database_lifecycle.h"

#include <sys/stat.h>

#include <cerrno>

#include "error/io_error.h"
#include "database/close_connection.h"
#include "paths/database_files.h"

namespace ombrail {

CommandResult<> close_database(DatabaseRegistry& registry, std::string_view name) {
  if (auto valid = validate_db_name(name); !valid) return fail(std::move(valid).error());
  // Declared outside the locked block so that the connection outlives the lock and is closed
  // without holding up other commands.
  std::optional<OpenDatabase> removed;
  {
    std::lock_guard lock(registry.mutex);
    removed = unregister_connection(registry.databases, name);
  }
  if (!removed) return {};
  return close_connection(std::move(*removed));
}

CommandResult<> destroy_database(DatabaseRegistry& registry, std::string_view name) {
  auto path = database_path(registry, name);
  if (!path) return fail(std::move(path).error());
  // Held from the close to the last deletion, so acquire_connection cannot reopen the database
  // between the two.
  std::lock_guard lock(registry.mutex);
  if (auto removed = unregister_connection(registry.databases, name)) {
    // A failed close returns before any file is deleted, though the entry has already left the
    // map.
    if (auto closed = close_connection(std::move(*removed)); !closed) return closed;
  }
  for (const auto& file : database_file_set(*path)) {
    if (auto removed = remove_file_if_exists(file); !removed) return removed;
  }
  return {};
}

CommandResult<std::uint64_t> file_size_or_zero(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return static_cast<std::uint64_t>(info.st_size);
  // A database not yet created, or one without a WAL file, counts as 0 bytes; other stat errors
  // are reported.
  if (errno == ENOENT) return std::uint64_t{0};
  return fail(map_io_error("taille de la base", IoError::from_errno(errno)));
}

CommandResult<std::uint64_t> database_size(DatabaseRegistry& registry, std::string_view name) {
  auto path = database_path(registry, name);
  if (!path) return fail(std::move(path).error());
  std::lock_guard lock(registry.mutex);
  auto database = file_size_or_zero(*path);
  if (!database) return database;
  auto wal = file_size_or_zero(path_with_suffix(*path, "-wal"));
  if (!wal) return wal;
  // With a database of 8192 bytes and a WAL of 4152, the answer is 12344.
  return *database + *wal;
}

}  // namespace ombrail
