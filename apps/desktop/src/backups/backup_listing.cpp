/*
 * Builds the newest-first list of one database's backups from the files in a folder. Control runs
 * from list_backups, which loads the settings anew on each call, to scan_backups, which filters
 * directory entries by name, describes them without following links and passes them to
 * backup_entry_from_file. The file name carries the meaning: its stamp gives the creation time,
 * and its number suffix settles the order within one second.
 */
#include "backups/backup_listing.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "backups/backup_stamp.h"
#include "common/json_text.h"
#include "common/utf8.h"
#include "common/file_descriptor.h"
#include "error/io_error.h"
#include "paths/database_files.h"

namespace ombrail {

namespace {

CommandError folder_missing() {
  return CommandError(codes::backup_folder_missing, "dossier de sauvegarde introuvable");
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Eight digits, "-", six digits, and optionally "-" with one to three digits.
bool is_backup_stamp(std::string_view stamp) {
  // The length test comes first because it keeps stamp[8] and the loop below in bounds.
  if (stamp.size() < 15 || stamp[8] != '-') return false;
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && !is_digit(stamp[i])) return false;
  }
  if (stamp.size() == 15) return true;
  // 15 characters, a dash and one to three digits make 17 to 19. Only the shape is judged:
  // "20241399-999999" passes, and its createdAt then comes from the last-write time.
  if (stamp.size() < 17 || stamp.size() > 19 || stamp[15] != '-') return false;
  return std::all_of(stamp.begin() + 16, stamp.end(), is_digit);
}

// The number after the stamp; none (or none readable) counts as 0.
unsigned number_suffix(std::string_view database_name, std::string_view file_name) {
  // Skips the 15-character stamp and its dash: "20240131-120000-12" gives 12. Names accepted by
  // is_backup_file_name have at most three digits here, so the value cannot overflow.
  auto stamp = backup_stamp(database_name, file_name);
  if (!stamp || stamp->size() <= 16) return 0;
  unsigned value = 0;
  for (char c : stamp->substr(16)) {
    if (!is_digit(c)) return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

// The strict shape keeps apart databases whose names share a beginning: for "notes", the file
// "notes-old-20240131-120000.sqlite" leaves "old-20240131-120000", which is refused.
bool is_backup_file_name(std::string_view database_name, std::string_view file_name) {
  auto stamp = backup_stamp(database_name, file_name);
  return stamp && is_backup_stamp(*stamp);
}

CommandResult<std::filesystem::path> backup_folder(const BackupConfig& config) {
  if (!config.folder) return fail(codes::backup_disabled, "aucun dossier de sauvegarde choisi");
  const std::string& text = *config.folder;
  struct stat info {};
  // A NUL must be looked for first, since stat would see only the text before it.
  if (text.find('\0') != std::string::npos || ::stat(text.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return fail(folder_missing());
  }
  return std::filesystem::path(text);
}

std::optional<BackupEntry> backup_entry_from_file(std::string_view database_name, const FolderEntry& entry,
                                                  const std::filesystem::path& folder) {
  if (!is_valid_utf8(entry.file_name)) return std::nullopt;
  if (!is_backup_file_name(database_name, entry.file_name)) return std::nullopt;
  if (!entry.regular_file) return std::nullopt;
  BackupEntry backup;
  backup.path = join_path(folder, entry.file_name).string();
  backup.name = std::string(entry.file_name);
  backup.size = entry.size;
  backup.createdAt = backup_created_at(database_name, entry.file_name, entry.last_write);
  return backup;
}

// Equal entries answer false both ways, as the sort requires. Within one second, "-2" comes before
// "-1", and a name without a number comes last.
bool compare_backups(std::string_view database_name, const BackupEntry& a, const BackupEntry& b) {
  if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
  return number_suffix(database_name, a.name) > number_suffix(database_name, b.name);
}

CommandResult<std::vector<BackupEntry>> scan_backups(const std::filesystem::path& folder,
                                                     std::string_view database_name) {
  auto valid = validate_db_name(database_name);
  if (!valid) return fail(std::move(valid).error());
  const std::string& name = *valid;

  const std::string& folder_text = folder.native();
  if (folder_text.empty() || folder_text.find('\0') != std::string::npos) return fail(folder_missing());
  DirectoryHandle directory(::opendir(folder_text.c_str()));
  if (!directory) {
    // Saved at once, because later calls may overwrite errno.
    const int error_number = errno;
    if (error_number == ENOENT) return fail(folder_missing());
    return fail(map_io_error("lecture du dossier de sauvegarde", IoError::from_errno(error_number)));
  }
  // The descriptor still belongs to the directory handle and must not be closed separately.
  const int directory_fd = ::dirfd(directory.get());

  std::vector<BackupEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(directory.get());
    // The end of the folder, or a failure to read further: the listing is
    // what was read so far.
    if (item == nullptr) break;
    // This view points into the directory entry, which the next readdir may overwrite;
    // backup_entry_from_file copies it into strings in time.
    const std::string_view file_name(item->d_name);
    if (file_name == "." || file_name == "..") continue;
    // Testing the name here spares unrelated files a stat call.
    if (!is_backup_file_name(name, file_name)) continue;
    struct stat info {};
    // Looking up relative to the open directory stays in the same folder even if its path is
    // renamed. A link is seen as a link, so it fails the regular-file test; a file deleted
    // meanwhile is skipped.
    if (::fstatat(directory_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    FolderEntry entry{file_name, S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size), info.st_mtim};
    if (auto backup = backup_entry_from_file(name, entry, folder)) entries.push_back(std::move(*backup));
  }

  std::stable_sort(entries.begin(), entries.end(),
                   [&](const BackupEntry& a, const BackupEntry& b) { return compare_backups(name, a, b); });
  return entries;
}

CommandResult<std::vector<BackupEntry>> list_backups(const std::filesystem::path& config_path,
                                                     std::string_view database_name) {
  // Loading cannot fail, so a bad name is still the first error reported, even when no folder is
  // chosen.
  const BackupConfig config = load_backup_config(config_path);
  auto valid = validate_db_name(database_name);
  if (!valid) return fail(std::move(valid).error());
  if (!config.folder) return std::vector<BackupEntry>{};
  return scan_backups(std::filesystem::path(*config.folder), *valid);
}

namespace {

// The ordered type keeps insertion order; plain nlohmann::json would sort the keys and put
// createdAt first.
nlohmann::ordered_json entry_object(const BackupEntry& entry) {
  nlohmann::ordered_json object;
  object["path"] = entry.path;
  object["name"] = entry.name;
  object["size"] = entry.size;
  object["createdAt"] = entry.createdAt;
  return object;
}

}  // namespace

std::string backup_entry_to_json(const BackupEntry& entry) { return write_json(entry_object(entry)); }

std::string backup_list_to_json(const std::vector<BackupEntry>& entries) {
  // Made an array explicitly so that an empty list is written as [] and not null.
  auto list = nlohmann::ordered_json::array();
  for (const auto& entry : entries) list.push_back(entry_object(entry));
  return write_json(list);
}

}  // namespace ombrail
