// The one registry of open databases of the process. Its mutex is held for
// the whole work of db_select, db_batch, db_destroy and db_size, so those run
// one at a time across all databases; db_close holds it only while it takes
// the entry out.
//
// For other modules:
//   - a command that needs a connection calls acquire_connection and keeps
//     the returned lease (it holds the mutex) until its answer is built;
//   - a restore calls close_for_restore, after which no command gets a
//     connection again;
//   - nothing else opens connections into the map.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "database/open_database.h"
#include "error/command_error.h"
#include "paths/database_files.h"

namespace ombrail {

struct DatabaseRegistry {
  explicit DatabaseRegistry(std::filesystem::path databases_folder)
      : databases_folder(std::move(databases_folder)) {}

  // Set once at creation and read without the mutex.
  const std::filesystem::path databases_folder;

  // Guards `databases`; a connection in the map is used only under it. Keys
  // are the names exactly as the page gave them, compared byte for byte.
  std::mutex mutex;
  std::map<std::string, OpenDatabase, std::less<>> databases;

  // Set by a restore while it holds the mutex; never cleared. Once set,
  // db_select and db_batch answer "db_closing".
  std::atomic<bool> closing{false};
};

using SharedRegistry = std::shared_ptr<DatabaseRegistry>;

// <databases folder of the registry>/<name>.sqlite; nothing on disk is touched.
inline CommandResult<std::filesystem::path> database_path(const DatabaseRegistry& registry, std::string_view name) {
  return database_path(registry.databases_folder, name);
}

// The map operations; the caller holds the registry mutex.
bool is_registered(const std::map<std::string, OpenDatabase, std::less<>>& databases, std::string_view name);
// Inserts or replaces; a replaced entry is handed back for the caller to release.
std::optional<OpenDatabase> register_connection(std::map<std::string, OpenDatabase, std::less<>>& databases,
                                                std::string name, OpenDatabase database);
// Takes the entry out; the caller closes it with close_connection.
std::optional<OpenDatabase> unregister_connection(std::map<std::string, OpenDatabase, std::less<>>& databases,
                                                  std::string_view name);

// Creates `folder` when missing, opens `path` read-write (created when
// missing), sets the busy timeout of 5000 ms, the WAL journal, synchronous
// NORMAL, foreign keys, no attached databases, the defensive option, an
// untrusted schema, and installs sql_authorizer. A connection that fails any
// step is closed before the error comes back.
CommandResult<OpenDatabase> open_connection(const std::filesystem::path& folder, const std::filesystem::path& path);

// Under the mutex: sets `closing`, takes every entry out and closes each. The
// first failed close is the answer; the connections after it are released
// once the mutex is free, their outcome ignored.
CommandResult<> close_for_restore(DatabaseRegistry& registry);

// A command's hold on one registered connection: the registry mutex stays
// locked for as long as the lease lives.
class ConnectionLease {
 public:
  ConnectionLease(std::unique_lock<std::mutex> lock, OpenDatabase& database)
      : lock_(std::move(lock)), database_(&database) {}

  sqlite3* connection() const { return database_->connection.get(); }
  std::atomic<bool>& internal() const { return *database_->internal; }

 private:
  std::unique_lock<std::mutex> lock_;
  OpenDatabase* database_;
};

// Locks the registry, refuses while `closing` is set ("db_closing"), opens and
// registers the database on first use, and hands the connection over with the
// lock held. `path` comes from database_path, which has checked the name.
CommandResult<ConnectionLease> acquire_connection(DatabaseRegistry& registry, std::string_view name,
                                                  const std::filesystem::path& path);

}  // namespace ombrail
