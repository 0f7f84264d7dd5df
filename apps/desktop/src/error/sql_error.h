// Failures of the SQLite access layer, in the three forms that decide how
// they read: reported by SQLite, reported with a token position while
// preparing, or detected by the access layer itself.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include <sqlite3.h>

#include "error/command_error.h"

namespace ombrail {

struct SqlReported {
  int code;                            // the full (possibly extended) result code
  std::optional<std::string> message;  // absent when only a code was at hand
};

struct SqlPositioned {
  std::string message;
  std::string sql;  // the whole text that was being prepared
  int offset;
};

struct SqlMultipleStatements {};

struct SqlWrongParameterCount {
  long long supplied;
  long long needed;
};

using SqlError = std::variant<SqlReported, SqlPositioned, SqlMultipleStatements, SqlWrongParameterCount>;

// The failure of a call on `db` that returned `rc`: SQLite's text for the
// connection when its current error is this one, else the standard sentence.
SqlError sql_error_from(sqlite3* db, int rc);

// The failure of preparing `sql` on `db`, positioned when SQLite points at a token.
SqlError sql_error_from_prepare(sqlite3* db, int rc, const std::string& sql);

// A failure of which only the result code is known (a configuration call).
SqlError sql_error_from_code(int rc);

// "forbidden_sql" for an authorization denial, "sql_error" with the display text otherwise.
CommandError map_sql_error(SqlError error);

}  // namespace ombrail
