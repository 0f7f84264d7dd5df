#include "backups/partial_backup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <set>

#include "backups/backup_listing.h"
#include "common/replace_file.h"
#include "error/io_error.h"
#include "paths/database_files.h"

namespace ombrail {

namespace {

constexpr std::string_view PARTIAL_SUFFIX = ".partial";
// What SQLite may leave beside a database it was writing.
constexpr std::array<std::string_view, 3> JOURNAL_SUFFIXES = {"-journal", "-wal", "-shm"};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the descriptor's file is still the one at the path: a clean-up may
// have removed it between its creation and its lock.
bool still_at(int fd, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(opened, named);
}

// The partial file a folder entry belongs to (itself or one of its journals),
// when it is one of this database's.
std::optional<std::string> partial_of(std::string_view database_name, std::string_view file_name) {
  for (auto suffix : JOURNAL_SUFFIXES) {
    if (file_name.ends_with(suffix)) {
      file_name.remove_suffix(suffix.size());
      break;
    }
  }
  if (!file_name.starts_with('.') || !file_name.ends_with(PARTIAL_SUFFIX)) return std::nullopt;
  std::string_view backup = file_name.substr(1, file_name.size() - 1 - PARTIAL_SUFFIX.size());
  if (!is_backup_file_name(database_name, backup)) return std::nullopt;
  return std::string(file_name);
}

CommandResult<> io_failure(int error_number) {
  return fail(map_io_error("sauvegarde", IoError::from_errno(error_number)));
}

void remove_journals(const std::filesystem::path& partial) {
  for (auto suffix : JOURNAL_SUFFIXES) (void)remove_file_if_exists(path_with_suffix(partial, suffix));
}

}  // namespace

std::string partial_file_name(std::string_view backup_file_name) {
  return "." + std::string(backup_file_name) + std::string(PARTIAL_SUFFIX);
}

PartialClaim claim_partial(const std::filesystem::path& partial, std::optional<FileDescriptor>& lock) {
  FileDescriptor file(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!file) {
    if (errno == EEXIST) return PartialClaim::taken;
    struct stat info {};
    return ::lstat(partial.c_str(), &info) == 0 ? PartialClaim::taken : PartialClaim::unclaimed;
  }
  // The lock goes with the process, so a killed run leaves it free.
  while (::flock(file.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  if (!still_at(file.get(), partial)) return PartialClaim::taken;
  lock.emplace(std::move(file));
  return PartialClaim::claimed;
}

// The journals go first: once the partial file is gone its name can be claimed again.
void remove_partial(const std::filesystem::path& partial) {
  remove_journals(partial);
  (void)remove_file_if_exists(partial);
}

void remove_abandoned_partials(const std::filesystem::path& folder, std::string_view database_name) {
  std::set<std::string> partials;
  {
    DirectoryHandle directory(::opendir(folder.c_str()));
    if (!directory) return;
    while (const dirent* item = ::readdir(directory.get())) {
      if (auto partial = partial_of(database_name, item->d_name)) partials.insert(std::move(*partial));
    }
  }
  for (const auto& name : partials) {
    const std::filesystem::path partial = join_path(folder, name);
    FileDescriptor file(::open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
      // Journals whose partial file is gone; a link or a file that cannot be
      // judged is left alone.
      if (errno == ENOENT) remove_journals(partial);
      continue;
    }
    // Held: a run is copying into it now.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 || !still_at(file.get(), partial)) continue;
    // Removed while the lock is held, so no run can claim the name meanwhile.
    remove_partial(partial);
  }
}

CommandResult<> publish_partial(const std::filesystem::path& partial, const std::filesystem::path& target) {
  {
    FileDescriptor file(::open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file) return io_failure(errno);
    if (::fsync(file.get()) != 0) return io_failure(errno);
  }
  if (::rename(partial.c_str(), target.c_str()) != 0) return io_failure(errno);
  if (!sync_folder(target.parent_path())) return io_failure(errno);
  return {};
}

}  // namespace ombrail
