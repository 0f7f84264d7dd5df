#include <system_error>

#include "database/database_registry.h"
#include "database/sql_authorizer.h"
#include "error/io_error.h"
#include "error/sql_error.h"

namespace ombrail {

namespace {

// NOMUTEX drops SQLite's own lock on the connection, so callers must not use it from two threads
// at once; the registry mutex ensures that. The sum is 0x2 + 0x4 + 0x40 + 0x8000 = 0x8046.
constexpr int OPEN_FLAGS = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(OPEN_FLAGS == 0x8046);

// "PRAGMA <name>='<value>'" as one plain statement; a row it answers (the
// journal mode now in force) is stepped over: a database that keeps another
// journal mode is still usable.
CommandResult<> run_pragma(sqlite3* db, const char* name, const char* value) {
  const std::string sql = std::string("PRAGMA ") + name + "='" + value + "'";
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) return fail(map_sql_error(sql_error_from_prepare(db, rc, sql)));
  StatementHandle statement(raw);
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) return fail(map_sql_error(sql_error_from(db, rc)));
  return {};
}

CommandResult<> configure(sqlite3* db) {
  if (int rc = sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS); rc != SQLITE_OK) {
    return fail(map_sql_error(sql_error_from(db, rc)));
  }
  for (auto [name, value] : {std::pair{"journal_mode", "WAL"}, {"synchronous", "NORMAL"}, {"foreign_keys", "ON"}}) {
    if (auto ran = run_pragma(db, name, value); !ran) return ran;
  }
  // Returns the previous limit and not an error code, so there is no result to check.
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  if (int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, static_cast<int*>(nullptr)); rc != SQLITE_OK) {
    return fail(map_sql_error(sql_error_from_code(rc)));
  }
  if (int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, static_cast<int*>(nullptr));
      rc != SQLITE_OK) {
    return fail(map_sql_error(sql_error_from_code(rc)));
  }
  return {};
}

}  // namespace

CommandResult<OpenDatabase> open_connection(const std::filesystem::path& folder, const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(map_io_error("dossier des bases", IoError::from_errno(error.value())));

  OpenDatabase database;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, OPEN_FLAGS, nullptr);
  database.connection.reset(raw);  // closed on every failure below
  if (rc != SQLITE_OK) {
    // SQLite gives no handle when it cannot allocate one; the message then comes from the code
    // alone.
    const char* text = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return fail(codes::db_open_failed, std::string("ouverture impossible : ") + text);
  }

  // The service's own settings run before the authorizer exists.
  if (auto configured = configure(raw); !configured) return fail(std::move(configured).error());

  // SQLite keeps this raw address. Moving the OpenDatabase moves the shared pointer but not the
  // flag it points to, so the address stays valid.
  if (sqlite3_set_authorizer(raw, sql_authorizer_callback, database.internal.get()) != SQLITE_OK) {
    return fail(task_interrupted());
  }
  return database;
}

}  // namespace ombrail
