// One open database of the registry: its connection, and the flag that lets
// the service's own transaction statements past the SQL authorizer (the
// authorizer holds the other reference to it). No statement outlives the
// command that compiled it, so a connection holds none for reuse.
#pragma once

#include <atomic>
#include <memory>

#include <sqlite3.h>

namespace ombrail {

// How long a connection waits for another one's lock before it fails.
inline constexpr int BUSY_TIMEOUT_MS = 5000;

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Releasing a connection closes it and ignores the outcome; a close whose
// outcome matters goes through close_connection first.
struct ConnectionDeleter {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionDeleter>;

struct OpenDatabase {
  // The authorizer installed on `connection` reads this flag through its
  // address, so the flag is declared first: it outlives the connection, and
  // stays alive while any share of it does.
  std::shared_ptr<std::atomic<bool>> internal = std::make_shared<std::atomic<bool>>(false);
  ConnectionHandle connection;
};

}  // namespace ombrail
