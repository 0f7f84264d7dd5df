#include "backups/set_aside_database.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <optional>

#include "backups/backup_stamp.h"
#include "common/replace_file.h"
#include "database/close_connection.h"
#include "error/io_error.h"
#include "paths/database_files.h"

namespace ombrail {

namespace {

constexpr int MAX_NUMBER = 999;
constexpr std::array COMPANIONS = {"-shm", "-wal"};

bool present(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Renames without ever replacing what is at `to`: a taken name is EEXIST.
// Where the file system has no such rename, a look first stands in.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (present(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

enum class Outcome { moved, taken, failed };

struct Attempt {
  Outcome outcome;
  int error = 0;
};

// Moves the companions, then the database file; a taken name or a failure on
// the database file puts the companions back where they were.
Attempt move_files(const std::filesystem::path& database, const std::filesystem::path& target) {
  std::vector<const char*> moved;
  auto undo = [&] {
    for (const char* suffix : moved) {
      ::rename(path_with_suffix(target, suffix).c_str(), path_with_suffix(database, suffix).c_str());
    }
  };
  for (const char* suffix : COMPANIONS) {
    const auto from = path_with_suffix(database, suffix);
    if (!present(from)) continue;
    if (int error = rename_no_replace(from, path_with_suffix(target, suffix)); error != 0) {
      undo();
      return {error == EEXIST ? Outcome::taken : Outcome::failed, error};
    }
    moved.push_back(suffix);
  }
  if (present(database)) {
    if (int error = rename_no_replace(database, target); error != 0) {
      undo();
      return {error == EEXIST ? Outcome::taken : Outcome::failed, error};
    }
  }
  return {Outcome::moved};
}

}  // namespace

std::string set_aside_file_name(std::string_view name, std::string_view stamp, int number) {
  std::string file_name = std::string(name) + ".damaged-" + std::string(stamp);
  if (number > 0) file_name += "-" + std::to_string(number);
  return file_name + "." + std::string(DATABASE_EXTENSION);
}

CommandResult<SetAsideFile> set_aside_database(DatabaseRegistry& registry, std::string_view name) {
  return set_aside_database_at(registry, name, std::time(nullptr));
}

CommandResult<SetAsideFile> set_aside_database_at(DatabaseRegistry& registry, std::string_view name,
                                                  std::time_t now) {
  auto database = database_path(registry, name);
  if (!database) return fail(std::move(database).error());
  auto stamp = make_backup_stamp(now);
  if (!stamp) return fail(task_interrupted());

  // The lock keeps every other database command away until the files have
  // moved: none can reopen the old file in between.
  std::lock_guard lock(registry.mutex);
  if (auto removed = unregister_connection(registry.databases, name)) {
    if (auto closed = close_connection(std::move(*removed)); !closed) return fail(std::move(closed).error());
  }
  const auto files = database_file_set(*database);
  bool any = false;
  for (const auto& file : files) any = any || present(file);
  if (!any) return fail(codes::db_not_found, "aucune base locale à mettre de côté");

  for (int number = 0; number <= MAX_NUMBER; ++number) {
    const auto target = join_path(registry.databases_folder, set_aside_file_name(name, *stamp, number));
    // A name whose companion is taken would pair the kept file with a stranger's journal.
    bool taken = false;
    for (const auto& file : database_file_set(target)) taken = taken || present(file);
    if (taken) continue;
    const Attempt attempt = move_files(*database, target);
    if (attempt.outcome == Outcome::taken) continue;
    if (attempt.outcome == Outcome::failed) {
      return fail(map_io_error("mise de côté de la base", IoError::from_errno(attempt.error)));
    }
    sync_folder(registry.databases_folder);
    return SetAsideFile{target.string(), target.filename().string()};
  }
  return fail(codes::io_error, "mise de côté de la base : trop de copies à la même seconde");
}

nlohmann::ordered_json set_aside_file_to_json(const SetAsideFile& file) {
  return nlohmann::ordered_json{{"path", file.path}, {"name", file.name}};
}

}  // namespace ombrail
