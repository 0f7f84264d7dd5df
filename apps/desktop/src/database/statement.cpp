#include "database/statement.h"

#include <string>

#include "error/sql_error.h"

namespace ombrail {

CommandResult<Compiled> compile_statement(sqlite3* db, std::string_view text) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &raw, &tail);
  StatementHandle statement(raw);
  if (rc != SQLITE_OK) return fail(map_sql_error(sql_error_from_prepare(db, rc, std::string(text))));
  std::size_t consumed = text.size();
  if (tail != nullptr && tail >= text.data() && tail < text.data() + text.size()) {
    consumed = static_cast<std::size_t>(tail - text.data());
  }
  // SQLite stops at a NUL byte without moving; what follows it is never
  // compiled, so it counts as consumed rather than being tried forever.
  if (consumed == 0 && !statement) consumed = text.size();
  return Compiled{std::move(statement), consumed};
}

namespace {

// SQLITE_STATIC: the caller's values outlive the statement they are bound
// to (see bind_values), so a large value is not copied again.
int bind_one(sqlite3_stmt* statement, int index, const SqlValue& value) {
  struct Binder {
    sqlite3_stmt* statement;
    int index;
    int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }
    int operator()(std::int64_t number) const { return sqlite3_bind_int64(statement, index, number); }
    int operator()(double number) const { return sqlite3_bind_double(statement, index, number); }
    int operator()(const std::string& text) const {
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    int operator()(const Blob& blob) const {
      // A null data pointer would bind NULL: an empty BLOB stays a BLOB.
      if (blob.bytes.empty()) return sqlite3_bind_zeroblob(statement, index, 0);
      return sqlite3_bind_blob64(statement, index, blob.bytes.data(), blob.bytes.size(), SQLITE_STATIC);
    }
  };
  return std::visit(Binder{statement, index}, value);
}

}  // namespace

CommandResult<> bind_values(sqlite3* db, sqlite3_stmt* statement, const std::vector<SqlValue>& values) {
  const long long needed = statement != nullptr ? sqlite3_bind_parameter_count(statement) : 0;
  const long long given = static_cast<long long>(values.size());
  for (long long k = 1; k <= given && k <= needed; ++k) {
    const int rc = bind_one(statement, static_cast<int>(k), values[static_cast<std::size_t>(k - 1)]);
    if (rc != SQLITE_OK) return fail(map_sql_error(sql_error_from(db, rc)));
  }
  if (given != needed) return fail(map_sql_error(SqlWrongParameterCount{given, needed}));
  return {};
}

}  // namespace ombrail
