/*
 * Decides whether a file can serve as a backup of this application's database, in two stages that
 * meet at a staging file. copy_backup_file checks the header and makes a flushed copy;
 * validate_staged_backup then opens that copy read-only and checks its integrity, its user_version
 * and its tables, stopping at the first failure. System call failures are mostly reported as I/O
 * errors, while unsuitable content gives invalid_backup.
 */
#include "backups/backup_validation.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/utf8.h"
#include "common/file_descriptor.h"
#include "database/open_database.h"
#include "error/io_error.h"

namespace ombrail {

namespace {

// The closing NUL is part of the 16 bytes, so the comparison uses memcmp rather than a string
// function.
constexpr char SQLITE_HEADER[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr std::size_t COPY_BUFFER_SIZE = 8192;
CommandError not_sqlite() { return CommandError(codes::invalid_backup, "ce fichier n'est pas une base SQLite"); }
CommandError not_ours() { return CommandError(codes::invalid_backup, "ce n'est pas une base Ombrail"); }

CommandError read_failure(int error_number) {
  return map_io_error("lecture de la sauvegarde", IoError::from_errno(error_number));
}
// Also reports reads that fail inside the copy loop; read_failure covers opening and rewinding.
CommandError copy_failure(int error_number) {
  return map_io_error("copie de la sauvegarde", IoError::from_errno(error_number));
}

// On failure SQLite leaves no statement to finalize, so callers need only test for an empty
// handle.
StatementHandle prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return StatementHandle(nullptr);
  return StatementHandle(raw);
}

}  // namespace

// Reads from the descriptor's current position and, on a full read, leaves it 16 bytes further on.
// Short reads are continued; a file under 16 bytes or a read error answers false.
bool check_sqlite_header(int fd) {
  char buffer[sizeof SQLITE_HEADER] = {};
  std::size_t filled = 0;
  while (filled < sizeof buffer) {
    const ssize_t got = ::read(fd, buffer + filled, sizeof buffer - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  return std::memcmp(buffer, SQLITE_HEADER, sizeof buffer) == 0;
}

CommandResult<> copy_backup_file(const std::filesystem::path& backup_path, const std::filesystem::path& staging_path) {
  FileDescriptor backup(::open(backup_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!backup) return fail(read_failure(errno));
  // Checked before the staging file is opened, so a file of another kind neither creates nor
  // truncates anything.
  if (!check_sqlite_header(backup.get())) return fail(not_sqlite());
  // Without this rewind the copy would lack its first 16 bytes.
  if (::lseek(backup.get(), 0, SEEK_SET) != 0) return fail(read_failure(errno));

  // Truncation removes the remains of an earlier, longer copy. A failure after this point leaves a
  // partial file, which this function does not delete.
  FileDescriptor staging(::open(staging_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!staging) return fail(copy_failure(errno));
  char buffer[COPY_BUFFER_SIZE];
  for (;;) {
    const ssize_t got = ::read(backup.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(copy_failure(errno));
    }
    if (!write_all(staging.get(), buffer, static_cast<std::size_t>(got))) return fail(copy_failure(errno));
  }
  // Write errors that the system delayed can surface here, before success is reported.
  if (::fsync(staging.get()) != 0) return fail(copy_failure(errno));
  return {};
}

Result<std::int64_t, int> read_user_version(sqlite3_stmt* statement) {
  // An unbound parameter would silently count as NULL, so such a statement is refused.
  if (sqlite3_bind_parameter_count(statement) != 0) return unexpected(SQLITE_MISUSE);
  const int rc = sqlite3_step(statement);
  if (rc != SQLITE_ROW) return unexpected(rc == SQLITE_DONE ? SQLITE_EMPTY : rc);
  // The type is checked because sqlite3_column_int64 converts silently: the text "12abc" would
  // read as 12.
  if (sqlite3_column_count(statement) < 1 || sqlite3_column_type(statement, 0) != SQLITE_INTEGER) {
    return unexpected(SQLITE_MISMATCH);
  }
  return static_cast<std::int64_t>(sqlite3_column_int64(statement, 0));
}

// Gives the complete list or an error: a step that ends in anything but a row or SQLITE_DONE
// discards the names gathered so far.
Result<std::vector<std::string>, int> read_table_names(sqlite3_stmt* statement) {
  if (sqlite3_bind_parameter_count(statement) != 0) return unexpected(SQLITE_MISUSE);
  std::vector<std::string> names;
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return names;
    if (rc != SQLITE_ROW) return unexpected(rc);
    if (sqlite3_column_count(statement) < 1 || sqlite3_column_type(statement, 0) != SQLITE_TEXT) {
      return unexpected(SQLITE_MISMATCH);
    }
    // The text is fetched before its byte count, so the count is that of the UTF-8 form. It is
    // copied because the next step invalidates the pointer.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    std::string name(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    if (!is_valid_utf8(name)) return unexpected(SQLITE_MISMATCH);
    names.push_back(std::move(name));
  }
}

// Extra tables are allowed; names must match exactly, letter case included.
bool has_required_tables(const std::vector<std::string>& names) {
  return std::all_of(REQUIRED_TABLES.begin(), REQUIRED_TABLES.end(), [&](std::string_view required) {
    return std::find(names.begin(), names.end(), required) != names.end();
  });
}

CommandError unreadable_backup() { return CommandError(codes::invalid_backup, "sauvegarde illisible"); }

CommandResult<> validate_staged_backup(const std::filesystem::path& staging_path) {
  {
    // This scope closes the descriptor before SQLite opens the file: closing it later would drop
    // the POSIX locks this process holds on that file.
    FileDescriptor staging(::open(staging_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!staging) return fail(read_failure(errno));
    if (!check_sqlite_header(staging.get())) return fail(not_sqlite());
  }

  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(staging_path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // SQLite usually hands back a connection even when opening fails, so it is owned before the
  // result is examined.
  ConnectionHandle connection(raw);
  if (opened != SQLITE_OK) return fail(unreadable_backup());
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, BUSY_TIMEOUT_MS);

  {
    // A sound database gives the single row "ok"; otherwise the rows describe problems, so the
    // first row is enough.
    StatementHandle check = prepare(raw, "PRAGMA integrity_check");
    if (!check || sqlite3_step(check.get()) != SQLITE_ROW || sqlite3_column_count(check.get()) < 1 ||
        sqlite3_column_type(check.get(), 0) != SQLITE_TEXT) {
      return fail(unreadable_backup());
    }
    const std::string verdict(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)),
                              static_cast<std::size_t>(sqlite3_column_bytes(check.get(), 0)));
    if (!is_valid_utf8(verdict)) return fail(unreadable_backup());
    if (verdict != "ok") return fail(CommandError(codes::invalid_backup, "sauvegarde endommagée"));
  }
  {
    StatementHandle version_statement = prepare(raw, "PRAGMA user_version");
    if (!version_statement) return fail(unreadable_backup());
    auto version = read_user_version(version_statement.get());
    if (!version) return fail(unreadable_backup());
    // SQLite's default user_version is 0, so a database that never set it is refused here.
    if (*version <= 0) return fail(not_ours());
  }
  {
    StatementHandle tables_statement = prepare(raw, "SELECT name FROM sqlite_schema WHERE type = 'table'");
    if (!tables_statement) return fail(unreadable_backup());
    auto names = read_table_names(tables_statement.get());
    if (!names) return fail(unreadable_backup());
    if (!has_required_tables(*names)) return fail(not_ours());
  }
  // The scopes above have finalized their statements, without which sqlite3_close answers
  // SQLITE_BUSY. Only after a successful close does the handle give up the connection, so it is
  // not closed twice.
  if (sqlite3_close(raw) != SQLITE_OK) return fail(unreadable_backup());
  (void)connection.release();
  return {};
}

}  // namespace ombrail
