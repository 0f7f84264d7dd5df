#include "database/query.h"

#include "common/json_text.h"
#include "common/large_buffer.h"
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

// The work of db_select up to its rows: `columns` receives the names of the
// statement's columns once, then `row` each row, whose values are SQLite's
// own until the next step.
template <typename Columns, typename Row>
CommandResult<> read_rows(DatabaseRegistry& registry, std::string_view name, std::string_view sql,
                          const std::optional<nlohmann::json>& params, Columns columns_read, Row row) {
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

  columns_read(columns);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
  if (rc != SQLITE_DONE) return fail(map_sql_error(sql_error_from(db, rc)));
  return {};
}

}  // namespace

CommandResult<std::vector<SqlRow>> select_rows(DatabaseRegistry& registry, std::string_view name,
                                               std::string_view sql, const std::optional<nlohmann::json>& params) {
  std::vector<std::string> names;
  std::vector<SqlRow> rows;
  auto read = read_rows(
      registry, name, sql, params, [&](const std::vector<std::string>& columns) { names = columns; },
      [&](sqlite3_stmt* statement) {
        SqlRow row;
        for (std::size_t i = 0; i < names.size(); ++i) {
          row.insert_or_assign(names[i], column_value(statement, static_cast<int>(i)));
        }
        rows.push_back(std::move(row));
      });
  if (!read) return fail(std::move(read).error());
  return rows;
}

CommandResult<std::string> select_rows_json(DatabaseRegistry& registry, std::string_view name, std::string_view sql,
                                            const std::optional<nlohmann::json>& params) {
  // Each member's key, written once, in byte order; a name that several
  // columns share takes the rightmost column.
  std::vector<std::pair<std::string, int>> members;
  const auto keys = [&](const std::vector<std::string>& columns) {
    std::map<std::string, int> by_name;
    for (std::size_t i = 0; i < columns.size(); ++i) by_name.insert_or_assign(columns[i], static_cast<int>(i));
    for (const auto& [column, index] : by_name) {
      members.emplace_back(write_json(nlohmann::json(column)) + ":", index);
    }
  };
  std::string out = take_kept_text();
  out += '[';
  auto read = read_rows(registry, name, sql, params, keys, [&](sqlite3_stmt* statement) {
    if (out.size() > 1) out += ',';
    out += '{';
    bool first = true;
    for (const auto& [key, index] : members) {
      if (!first) out += ',';
      first = false;
      out += key;
      // Texts and BLOBs are written from SQLite's own copy of the value.
      const int type = sqlite3_column_type(statement, index);
      if (type == SQLITE_BLOB) {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, index));
        append_blob_json(out, bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
      } else if (type == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        append_text_json(out, std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index))));
      } else {
        append_sql_value_json(out, column_value(statement, index));
      }
    }
    out += '}';
  });
  if (!read) return fail(std::move(read).error());
  out += ']';
  return out;
}

}  // namespace ombrail
