/*
 * Turns a JSON list of SQL entries into one SQLite transaction and a list of change counts.
 * execute_batch parses the entries, takes a lease that keeps the registry mutex until it returns,
 * then passes each entry to execute_batch_entry between BEGIN IMMEDIATE and COMMIT. Those two
 * statements and ROLLBACK go through run_service_statement, which raises the connection's flag so
 * that the authorizer lets them past. Whether the transaction is still open is read from SQLite's
 * autocommit state, not from a variable kept here.
 */
#include "database/batch.h"

#include <array>

#include "database/statement.h"
#include "common/utf8.h"
#include "error/sql_error.h"
#include "paths/database_files.h"

namespace ombrail {

namespace {

constexpr std::array<std::string_view, 6> TRANSACTION_WORDS = {"BEGIN",     "COMMIT",  "END",
                                                               "ROLLBACK", "SAVEPOINT", "RELEASE"};

CommandError transaction_control_refused() {
  return CommandError(codes::invalid_sql, "contrôle de transaction interdit");
}

// Runs one of the batch's own statements with the authorizer stepped aside.
CommandResult<> run_service_statement(sqlite3* db, std::atomic<bool>& internal, const char* sql) {
  // SQLite calls the authorizer while it compiles, which sqlite3_exec does inside this call, so
  // the flag has to be up before it and down again before any entry's SQL is compiled.
  internal.store(true, std::memory_order_seq_cst);
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  internal.store(false, std::memory_order_seq_cst);
  if (rc != SQLITE_OK) return fail(map_sql_error(sql_error_from(db, rc)));
  return {};
}

}  // namespace

// Gathers the leading ASCII letters in upper case and stops at the first other character: "
// commit;" gives COMMIT and matches, while "BEGIN_X" gives BEGIN and matches too. Text that opens
// with anything but a letter gives an empty word, which matches nothing.
bool begins_with_transaction_control(std::string_view sql) {
  std::size_t start = skip_unicode_white_space(sql);
  std::string word;
  for (std::size_t i = start; i < sql.size(); ++i) {
    char c = sql[i];
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c < 'A' || c > 'Z') {
      break;
    }
    word += c;
    if (word.size() > 9) return false;  // longer than every transaction word
  }
  for (auto control : TRANSACTION_WORDS) {
    if (word == control) return true;
  }
  return false;
}

CommandResult<std::int64_t> execute_batch_entry(sqlite3* db, const SqlStatement& entry) {
  const bool parameterised = !entry.params.empty();
  std::string_view rest = entry.sql;
  std::int64_t total = 0;
  int index = 0;
  while (!rest.empty()) {
    // Each turn compiles the front of what is left and drops the part consumed, so a later
    // statement is compiled after the earlier ones have run and can use a table they created.
    auto compiled = compile_statement(db, rest);
    if (!compiled) return fail(std::move(compiled).error());
    rest = rest.substr(compiled->consumed);
    sqlite3_stmt* statement = compiled->statement.get();
    // Blanks or a comment compile to no statement; skipping them before the index moves lets an
    // entry with values end in a comment.
    if (statement == nullptr) continue;
    // The first statement has already run by now; the error makes execute_batch roll it back.
    if (parameterised && index != 0) {
      return fail(codes::invalid_sql, "une instruction paramétrée ne peut pas en contenir plusieurs");
    }
    const bool read_only = sqlite3_stmt_readonly(statement) != 0;
    if (auto bound = bind_values(db, statement, entry.params); !bound) return fail(std::move(bound).error());
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return fail(map_sql_error(sql_error_from(db, rc)));
    if (rc = sqlite3_reset(statement); rc != SQLITE_OK) return fail(map_sql_error(sql_error_from(db, rc)));
    // The authorizer refuses COMMIT and friends, but a statement may still end
    // the transaction (a failed constraint with ON CONFLICT ROLLBACK).
    if (sqlite3_get_autocommit(db)) return fail(transaction_control_refused());
    // The change counter keeps its value across a SELECT, so adding it again would count twice: an
    // INSERT of 3 rows followed by a SELECT must total 3, not 6.
    if (!read_only) total += sqlite3_changes64(db);
    ++index;
  }
  return total;
}

CommandResult<std::vector<std::int64_t>> execute_batch(DatabaseRegistry& registry, std::string_view name,
                                                       const nlohmann::json& statements) {
  auto entries = parse_batch_statements(statements);
  if (!entries) return fail(std::move(entries).error());
  auto path = database_path(registry, name);
  if (!path) return fail(std::move(path).error());
  auto lease = acquire_connection(registry, name, *path);
  if (!lease) return fail(std::move(lease).error());
  sqlite3* db = lease->connection();
  std::atomic<bool>& internal = lease->internal();

  // Checked for the whole list before BEGIN, so a refusal here leaves no transaction to undo.
  for (const auto& entry : *entries) {
    if (begins_with_transaction_control(entry.sql)) return fail(transaction_control_refused());
  }
  if (!sqlite3_get_autocommit(db)) return fail(codes::internal, "transaction restée ouverte");
  // IMMEDIATE takes the write lock at once, so the wait for another writer happens here and not
  // halfway through the entries.
  if (auto begun = run_service_statement(db, internal, "BEGIN IMMEDIATE"); !begun) return fail(std::move(begun).error());

  std::vector<std::int64_t> counts;
  counts.reserve(entries->size());
  std::optional<CommandError> error;
  for (const auto& entry : *entries) {
    auto count = execute_batch_entry(db, entry);
    if (!count) {
      error = std::move(count).error();
      break;
    }
    counts.push_back(*count);
  }
  if (!error) {
    // A COMMIT can fail and leave the transaction open, for instance on a deferred foreign key;
    // the autocommit test below then rolls it back.
    if (auto committed = run_service_statement(db, internal, "COMMIT"); !committed) {
      error = std::move(committed).error();
    }
  }
  // SQLite may have ended the transaction itself after an error; only an
  // open one is rolled back, and a failed rollback is what the page hears.
  if (!sqlite3_get_autocommit(db)) {
    if (auto rolled_back = run_service_statement(db, internal, "ROLLBACK"); !rolled_back) {
      error = std::move(rolled_back).error();
    }
  }
  if (error) return fail(std::move(*error));
  return counts;
}

}  // namespace ombrail
