/*
 * Keeps the map from database name to open connection and controls who may use it.
 * acquire_connection opens a database on first use and returns a lease that carries the locked
 * mutex, while close_for_restore shuts the map for good. Both handle the closing flag under that
 * same mutex, so no connection can be registered once a restore has emptied the map. The three map
 * helpers take no lock themselves.
 */
#include "database/database_registry.h"

#include <vector>

#include "database/close_connection.h"

namespace ombrail {

bool is_registered(const std::map<std::string, OpenDatabase, std::less<>>& databases, std::string_view name) {
  return databases.find(name) != databases.end();
}

std::optional<OpenDatabase> register_connection(std::map<std::string, OpenDatabase, std::less<>>& databases,
                                                std::string name, OpenDatabase database) {
  auto [it, inserted] = databases.try_emplace(std::move(name), std::move(database));
  if (inserted) return std::nullopt;
  // try_emplace left `database` untouched: swap it in and hand the old one back.
  std::optional<OpenDatabase> previous(std::move(it->second));
  // The old handle was moved out first; assigning over a live one would close it here and lose the
  // outcome.
  it->second = std::move(database);
  return previous;
}

std::optional<OpenDatabase> unregister_connection(std::map<std::string, OpenDatabase, std::less<>>& databases,
                                                  std::string_view name) {
  auto it = databases.find(name);
  if (it == databases.end()) return std::nullopt;
  // Moved out before the erase, which would otherwise destroy the entry and close its connection.
  std::optional<OpenDatabase> removed(std::move(it->second));
  databases.erase(it);
  return removed;
}

CommandResult<> close_for_restore(DatabaseRegistry& registry) {
  std::vector<OpenDatabase> leftovers;
  CommandResult<> result;
  {
    std::lock_guard lock(registry.mutex);
    registry.closing.store(true, std::memory_order_seq_cst);
    std::vector<OpenDatabase> connections;
    connections.reserve(registry.databases.size());
    // Moving leaves emptied entries behind, so the clear that follows closes nothing.
    for (auto& [name, database] : registry.databases) connections.push_back(std::move(database));
    registry.databases.clear();
    std::size_t i = 0;
    for (; i < connections.size(); ++i) {
      auto closed = close_connection(std::move(connections[i]));
      if (!closed) {
        result = std::move(closed);
        // Steps past the failed connection, which close_connection has already released. If the
        // second of three fails, i becomes 2 and just the third goes to the leftovers.
        ++i;
        break;
      }
    }
    for (; i < connections.size(); ++i) leftovers.push_back(std::move(connections[i]));
  }
  // Released after the mutex: each release closes its connection, outcome ignored.
  leftovers.clear();
  return result;
}

CommandResult<ConnectionLease> acquire_connection(DatabaseRegistry& registry, std::string_view name,
                                                  const std::filesystem::path& path) {
  std::unique_lock lock(registry.mutex);
  if (registry.closing.load(std::memory_order_seq_cst)) return fail(codes::db_closing, "l'application redémarre");
  if (!is_registered(registry.databases, name)) {
    // A failed open registers nothing, so the next command on this name tries again.
    auto opened = open_connection(registry.databases_folder, path);
    if (!opened) return fail(std::move(opened).error());
    // Cannot hand anything back: the lock has been held since the check.
    (void)register_connection(registry.databases, std::string(name), std::move(*opened));
  }
  auto it = registry.databases.find(name);
  if (it == registry.databases.end()) return fail(codes::internal, "connexion perdue");
  // The lease points into the map; a std::map entry keeps its address, and the mutex moved into
  // the lease prevents its removal.
  return ConnectionLease(std::move(lock), it->second);
}

}  // namespace ombrail
