/*
 * Takes a restore from a path sent by the caller to a replaced database file, across two runs of
 * the program. The path is matched against the scanned backups, and the match is copied, checked
 * and renamed to the pending name under a per-database lock. The file names carry the state
 * between the halves: a staging name marks an unproven copy, a pending name one ready to apply.
 * The start-up pass must run while no connection is open, since it replaces database files
 * directly.
 */
#include "backups/restore_backup.h"

#include <dirent.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backups/backup_config.h"
#include "backups/backup_listing.h"
#include "backups/backup_validation.h"
#include "backups/name_locks.h"
#include "common/file_descriptor.h"
#include "error/io_error.h"
#include "paths/database_files.h"

namespace ombrail {

namespace {

constexpr int APPLY_ATTEMPTS = 20;

// Two restores of one database would share the staging name.
NameLocks restore_locks;

CommandError unknown_backup() { return CommandError(codes::invalid_backup, "sauvegarde inconnue"); }

// The path as the file system names the file, every link resolved.
std::optional<std::string> canonical(const std::string& path) {
  // A zero byte would end the C string early, so realpath would resolve a shorter path than the
  // one given.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

CommandResult<> stage(const std::string& backup, const std::filesystem::path& staging,
                      const std::filesystem::path& pending) {
  auto copied = copy_backup_file(backup, staging);
  if (!copied) return copied;
  auto valid = validate_staged_backup(staging);
  if (!valid) return valid;
  // Both names lie in the same folder, so the rename is a single step that also replaces an
  // earlier restore still pending.
  if (::rename(staging.c_str(), pending.c_str()) != 0) {
    return fail(map_io_error("copie de la sauvegarde", IoError::from_errno(errno)));
  }
  return {};
}

}  // namespace

CommandResult<> restore_backup(DatabaseRegistry& registry, const std::filesystem::path& config_path,
                               std::string_view name, std::string_view path) {
  const BackupConfig config = load_backup_config(config_path);
  auto folder = backup_folder(config);
  if (!folder) return fail(std::move(folder).error());
  auto chosen = canonical(std::string(path));
  if (!chosen) return fail(unknown_backup());
  auto listed = scan_backups(*folder, name);
  if (!listed) return fail(std::move(listed).error());

  std::optional<std::string> backup;
  for (const auto& entry : *listed) {
    auto resolved = canonical(entry.path);
    // Resolving both sides lets a link or a relative spelling match its listed backup; an entry
    // that no longer resolves is skipped.
    if (resolved && *resolved == *chosen) {
      backup = std::move(resolved);
      break;
    }
  }
  if (!backup) return fail(unknown_backup());

  auto database_file = database_path(registry, name);
  if (!database_file) return fail(std::move(database_file).error());
  std::error_code error;
  std::filesystem::create_directories(registry.databases_folder, error);
  if (error) return fail(map_io_error("dossier des bases", IoError::from_errno(error.value())));

  const auto staging = path_with_suffix(*database_file, STAGING_SUFFIX);
  const auto pending = path_with_suffix(*database_file, PENDING_SUFFIX);
  {
    auto serial = restore_locks.lock(name);
    auto staged = stage(*backup, staging, pending);
    // Runs on success too: the staging file has then been renamed away, and what the checks may
    // have left beside it must go.
    remove_database_files(staging);
    if (!staged) return staged;
  }
  return close_for_restore(registry);
}

CommandResult<> apply_pending_restore(const std::filesystem::path& databases_folder, std::string_view stem,
                                      std::chrono::milliseconds pause) {
  const auto database_file = join_path(databases_folder, std::string(stem) + "." + std::string(DATABASE_EXTENSION));
  const auto pending = path_with_suffix(database_file, PENDING_SUFFIX);
  const auto files = database_file_set(database_file);
  auto attempt = [&]() -> CommandResult<> {
    // An old "-wal" left beside the restored file could be replayed into it by SQLite, so the
    // companions go before the rename.
    for (const auto& companion : {files[1], files[2]}) {
      auto removed = remove_file_if_exists(companion);
      if (!removed) return removed;
    }
    if (::rename(pending.c_str(), database_file.c_str()) != 0) {
      return fail(map_io_error("restauration", IoError::from_errno(errno)));
    }
    return {};
  };
  CommandResult<> result = attempt();
  // `done` counts the attempts already made: 20 attempts mean at most 19 pauses, about 1.9 seconds
  // at the default 100 ms.
  for (int done = 1; !result && done < APPLY_ATTEMPTS; ++done) {
    std::this_thread::sleep_for(pause);
    result = attempt();
  }
  return result;
}

void finish_pending_restores(const std::filesystem::path& databases_folder, std::ostream& errors,
                             std::chrono::milliseconds pause) {
  // Names are collected before anything is removed or renamed, so the folder does not change
  // during the reading; an unreadable folder gives an empty list.
  auto read_names = [&]() {
    std::vector<std::string> names;
    DirectoryHandle directory(::opendir(databases_folder.c_str()));
    if (!directory) return names;
    while (const dirent* item = ::readdir(directory.get())) names.emplace_back(item->d_name);
    return names;
  };

  for (const auto& file_name : read_names()) {
    if (file_name.ends_with(STAGING_SUFFIX)) {
      remove_database_files(join_path(databases_folder, file_name));
    }
  }

  const std::string pending_ending = "." + std::string(DATABASE_EXTENSION) + std::string(PENDING_SUFFIX);
  for (const auto& file_name : read_names()) {
    if (!file_name.ends_with(pending_ending)) continue;
    // "notes.sqlite.restore-pending" has 28 characters, the ending 23, which leaves "notes".
    const std::string stem = file_name.substr(0, file_name.size() - pending_ending.size());
    if (!validate_db_name(stem)) continue;
    auto applied = apply_pending_restore(databases_folder, stem, pause);
    // A failure does not end the loop: the remaining databases still get their restore.
    if (!applied) {
      errors << "restauration de " << stem << " reportée : " << command_error_text(applied.error()) << "\n";
    }
  }
}

}  // namespace ombrail
