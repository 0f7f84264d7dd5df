#include "backups/run_backup.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "backups/backup_stamp.h"
#include "backups/name_locks.h"
#include "backups/partial_backup.h"
#include "database/close_connection.h"
#include "error/io_error.h"
#include "paths/database_files.h"

namespace ombrail {

namespace {

constexpr int MAX_NUMBER_SUFFIX = 999;

// Runs of one database in this process go one after the other: a run's
// rotation then never meets another run's copy half made.
NameLocks run_locks;

struct Target {
  std::filesystem::path path;
  std::string file_name;
  std::filesystem::path partial;        // where the copy is written first
  std::optional<FileDescriptor> claim;  // held while this run owns `partial`
};

// A name is free when nothing is at its path (a link, even a broken one,
// takes it) and this run could claim its partial file. A run of another
// process writing the same name holds that partial file, so two runs never
// share a name. A partial file that cannot be created for another reason
// leaves the name to SQLite, whose own failure then tells what went wrong.
CommandResult<Target> choose_target(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& stamp) {
  auto exists = [](const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
  };
  for (int number = 0; number <= MAX_NUMBER_SUFFIX; ++number) {
    std::string file_name = name + "-" + stamp;
    if (number > 0) file_name += "-" + std::to_string(number);
    file_name += ".sqlite";
    std::filesystem::path path = join_path(folder, file_name);
    if (exists(path)) continue;
    std::filesystem::path partial = join_path(folder, partial_file_name(file_name));
    std::optional<FileDescriptor> claim;
    switch (claim_partial(partial, claim)) {
      case PartialClaim::taken: continue;
      case PartialClaim::unclaimed: break;
      case PartialClaim::claimed:
        // Another run may have published this name between the first look and the claim.
        if (exists(path)) {
          remove_partial(partial);
          continue;
        }
        break;
    }
    return Target{std::move(path), std::move(file_name), std::move(partial), std::move(claim)};
  }
  return fail(codes::backup_failed, "trop de sauvegardes à la même seconde");
}

bool is_database_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The copy itself: open, wait for locks, VACUUM INTO, close.
CommandResult<> copy_database(const std::filesystem::path& database_file, const std::filesystem::path& target) {
  sqlite3* raw = nullptr;
  const int open_result =
      sqlite3_open_v2(database_file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  ConnectionHandle connection(raw);
  if (open_result != SQLITE_OK) {
    const CommandError mapped = map_sql_error(sql_error_from(raw, open_result));
    return fail(codes::db_open_failed, "ouverture impossible : " + mapped.message);
  }
  sqlite3_extended_result_codes(raw, 1);
  if (const int rc = sqlite3_busy_timeout(raw, BUSY_TIMEOUT_MS); rc != SQLITE_OK) {
    return fail(map_sql_error(sql_error_from(raw, rc)));
  }
  auto copied = vacuum_into(raw, target.string());
  if (!copied) return fail(map_sql_error(std::move(copied).error()));
  const int closed = sqlite3_close(connection.get());
  return map_close_error(closed, std::move(connection));
}

// Deletes the backups of this database beyond `keep`, never the new one.
CommandResult<> rotate(const std::filesystem::path& folder, const std::string& name, const std::string& new_file,
                       std::uint32_t keep) {
  auto listed = scan_backups(folder, name);
  if (!listed) return fail(std::move(listed).error());
  // The new backup always stays, even behind a backup stamped in the future
  // (a clock set back); the others share the remaining places.
  std::uint32_t kept = 1;
  for (const auto& entry : *listed) {
    if (entry.name == new_file) continue;
    if (kept < keep) {
      ++kept;
      continue;
    }
    auto removed = remove_file_if_exists(entry.path);
    if (!removed) return removed;
  }
  return {};
}

}  // namespace

Result<int, SqlError> vacuum_into(sqlite3* connection, std::string target) {
  static constexpr char sql[] = "VACUUM INTO ?1";
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(connection, sql, -1, &raw, nullptr);
  StatementHandle statement(raw);
  if (prepared != SQLITE_OK) return unexpected(sql_error_from_prepare(connection, prepared, sql));
  if (const int count = sqlite3_bind_parameter_count(raw); count != 1) {
    return unexpected(SqlError(SqlWrongParameterCount{1, count}));
  }
  const int bound = sqlite3_bind_text(raw, 1, target.data(), static_cast<int>(target.size()), SQLITE_TRANSIENT);
  if (bound != SQLITE_OK) return unexpected(sql_error_from(connection, bound));
  const int stepped = sqlite3_step(raw);
  const int reset = sqlite3_reset(raw);
  if (stepped == SQLITE_ROW) return unexpected(SqlError(SqlReported{SQLITE_ERROR, "VACUUM INTO returned a row"}));
  if (stepped != SQLITE_DONE) return unexpected(sql_error_from(connection, stepped));
  if (reset != SQLITE_OK) return unexpected(sql_error_from(connection, reset));
  return sqlite3_changes(connection);
}

CommandResult<BackupEntry> run_backup(const DatabaseRegistry& registry, const std::filesystem::path& config_path,
                                      std::string_view name) {
  struct timespec now {};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) now.tv_sec = -1;
  return run_backup_at(registry, config_path, name, now.tv_sec);
}

CommandResult<BackupEntry> run_backup_at(const DatabaseRegistry& registry, const std::filesystem::path& config_path,
                                         std::string_view name, std::time_t now) {
  const BackupConfig config = load_backup_config(config_path);
  auto stamp = make_backup_stamp(now);
  // Without a clock or a local time the run is abandoned, as a task that
  // ended without a result.
  if (!stamp) return fail(task_interrupted());
  auto valid = validate_db_name(name);
  if (!valid) return fail(std::move(valid).error());
  auto folder = backup_folder(config);
  if (!folder) return fail(std::move(folder).error());

  auto serial = run_locks.lock(*valid);
  remove_abandoned_partials(*folder, *valid);
  auto target = choose_target(*folder, *valid, *stamp);
  if (!target) return fail(std::move(target).error());

  auto copied = [&]() -> CommandResult<> {
    auto database_file = database_path(registry, *valid);
    if (!database_file) return fail(std::move(database_file).error());
    if (!is_database_file(*database_file)) return fail(codes::db_not_found, "aucune base locale à sauvegarder");
    auto made = copy_database(*database_file, target->partial);
    if (!made) return made;
    return publish_partial(target->partial, target->path);
  }();
  if (!copied) {
    // Only a file that this run created is taken away again.
    if (target->claim) remove_partial(target->partial);
    return fail(std::move(copied).error());
  }
  target->claim.reset();

  struct stat info {};
  if (::stat(target->path.c_str(), &info) != 0) {
    return fail(map_io_error("sauvegarde", IoError::from_errno(errno)));
  }
  BackupEntry entry;
  entry.path = target->path.string();
  entry.name = target->file_name;
  entry.size = static_cast<std::uint64_t>(info.st_size);
  entry.createdAt = backup_created_at(*valid, target->file_name, info.st_mtim);

  auto rotated = rotate(*folder, *valid, target->file_name, config.keep);
  if (!rotated) return fail(std::move(rotated).error());
  return entry;
}

}  // namespace ombrail
