#include "database/query.h"

#include "database/sql_authorizer.h"
#include "database/statement.h"
#include "error/sql_error.h"
#include "paths/database_files.h"

namespace ombrail {

namespace {

// The first statement of `sql`; a second statement anywhere in the rest is
// refused, and a rest that does not compile reports its own error (with the
// rest as the compiled text). A rest of blanks, comments and ";" is fine.
CommandResult<StatementHandle> compile_single(sqlite3* db, std::string_view sql) {
  auto first = compile_statement(db, sql);
  if (!first) return fail(std::move(first).error());
  std::string_view rest = sql.substr(first->consumed);
  while (!rest.empty()) {
    auto next = compile_statement(db, rest);
    if (!next) return fail(std::move(next).error());
    if (next->statement) return fail(map_sql_error(SqlMultipleStatements{}));
    rest = rest.substr(next->consumed);
  }
  return std::move(first->statement);
}

// db_select's own authorizer for the length of the command; the connection's
// usual one comes back when it ends, the registry lock still held.
class ReadOnlyAuthorizer {
 public:
  ReadOnlyAuthorizer(sqlite3* db, std::atomic<bool>& internal) : db_(db), internal_(&internal) {
    sqlite3_set_authorizer(db_, read_only_authorizer_callback, internal_);
  }
  ~ReadOnlyAuthorizer() { sqlite3_set_authorizer(db_, sql_authorizer_callback, internal_); }
  ReadOnlyAuthorizer(const ReadOnlyAuthorizer&) = delete;
  ReadOnlyAuthorizer& operator=(const ReadOnlyAuthorizer&) = delete;

 private:
  sqlite3* db_;
  std::atomic<bool>* internal_;
};

SqlValue column_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      return Blob{bytes == nullptr ? std::vector<unsigned char>() : std::vector<unsigned char>(bytes, bytes + size)};
    }
    default:
      return std::monostate{};
  }
}

}  // namespace

CommandResult<std::vector<SqlRow>> select_rows(DatabaseRegistry& registry, std::string_view name,
                                               std::string_view sql, const std::optional<nlohmann::json>& params) {
  auto values = json_params(params);
  if (!values) return fail(std::move(values).error());
  auto path = database_path(registry, name);
  if (!path) return fail(std::move(path).error());
  auto lease = acquire_connection(registry, name, *path);
  if (!lease) return fail(std::move(lease).error());
  sqlite3* db = lease->connection();
  const ReadOnlyAuthorizer authorizer(db, lease->internal());

  auto compiled = compile_single(db, sql);
  if (!compiled) return fail(std::move(compiled).error());
  sqlite3_stmt* statement = compiled->get();

  // A text with no statement at all reads as read-only; it has no columns.
  if (statement != nullptr && !sqlite3_stmt_readonly(statement)) {
    return fail(codes::not_readonly, "db_select n'accepte que des lectures");
  }
  const int column_count = statement != nullptr ? sqlite3_column_count(statement) : 0;
  std::vector<std::string> columns;
  columns.reserve(static_cast<std::size_t>(column_count));
  for (int i = 0; i < column_count; ++i) {
    const char* column_name = sqlite3_column_name(statement, i);
    columns.emplace_back(column_name != nullptr ? column_name : "");
  }

  if (auto bound = bind_values(db, statement, *values); !bound) return fail(std::move(bound).error());
  if (statement == nullptr) return fail(map_sql_error(sql_error_from(db, SQLITE_MISUSE)));

  std::vector<SqlRow> rows;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    SqlRow row;
    for (int i = 0; i < column_count; ++i) {
      row.insert_or_assign(columns[static_cast<std::size_t>(i)], column_value(statement, i));
    }
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) return fail(map_sql_error(sql_error_from(db, rc)));
  return rows;
}

std::string write_rows_json(const std::vector<SqlRow>& rows) {
  std::string out = "[";
  for (const auto& row : rows) {
    if (out.size() > 1) out += ',';
    out += '{';
    bool first = true;
    // A row is a map, so its keys come out in byte order.
    for (const auto& [column, value] : row) {
      if (!first) out += ',';
      first = false;
      out += nlohmann::json(column).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      out += ':';
      append_sql_value_json(out, value);
    }
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace ombrail
