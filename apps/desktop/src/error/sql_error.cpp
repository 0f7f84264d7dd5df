/*
 * Turns SQLite result codes into SqlError values, then into the CommandError that a command
 * returns. The message has to be read from the connection right after the failing call, because a
 * later call on it can replace the text.
 */
#include "error/sql_error.h"

namespace ombrail {

SqlError sql_error_from(sqlite3* db, int rc) {
  if (db != nullptr && sqlite3_extended_errcode(db) == rc) {
    return SqlReported{rc, std::string(sqlite3_errmsg(db))};
  }
  // Matches a primary code when the connection holds an extended one: for rc 19 with extended code
  // 2067, the test above fails and this one can succeed.
  if (db != nullptr && sqlite3_errcode(db) == rc) {
    return SqlReported{rc, std::string(sqlite3_errmsg(db))};
  }
  return SqlReported{rc, std::string(sqlite3_errstr(rc))};
}

SqlError sql_error_from_prepare(sqlite3* db, int rc, const std::string& sql) {
  const int primary = rc & 0xff;
  const bool positional = primary == SQLITE_ERROR || primary == SQLITE_EMPTY || primary == SQLITE_FORMAT ||
                          primary < 2 || primary > 26;
  if (positional && db != nullptr) {
    const int offset = sqlite3_error_offset(db);
    // SQLite gives -1 when the error points at no token, and the plain form is used instead.
    if (offset >= 0) {
      // std::get cannot throw here, since sql_error_from returns SqlReported on every path.
      auto reported = std::get<SqlReported>(sql_error_from(db, rc));
      return SqlPositioned{reported.message.value_or(""), sql, offset};
    }
  }
  return sql_error_from(db, rc);
}

SqlError sql_error_from_code(int rc) { return SqlReported{rc, std::nullopt}; }

CommandError map_sql_error(SqlError error) {
  if (auto* reported = std::get_if<SqlReported>(&error)) {
    // The mask keeps the primary code, so an extended denial such as 279 (23 + 256) also counts as
    // SQLITE_AUTH.
    if ((reported->code & 0xff) == SQLITE_AUTH) {
      return CommandError(codes::forbidden_sql, "instruction SQL interdite");
    }
    if (reported->message) return CommandError(codes::sql_error, *reported->message);
    return CommandError(codes::sql_error, "Error code " + std::to_string(reported->code) + ": " +
                                              sqlite3_errstr(reported->code));
  }
  if (auto* positioned = std::get_if<SqlPositioned>(&error)) {
    return CommandError(codes::sql_error, positioned->message + " in " + positioned->sql + " at offset " +
                                              std::to_string(positioned->offset));
  }
  if (std::holds_alternative<SqlMultipleStatements>(error)) {
    return CommandError(codes::sql_error, "Multiple statements provided");
  }
  // Only this alternative is left; a new one in SqlError needs its own branch above, or std::get
  // throws.
  const auto& count = std::get<SqlWrongParameterCount>(error);
  return CommandError(codes::sql_error, "Wrong number of parameters passed to query. Got " +
                                            std::to_string(count.supplied) + ", needed " +
                                            std::to_string(count.needed));
}

}  // namespace ombrail
