// The backup folder and its listing: which files are backups of one
// database, what the page is told of each, and their order, newest first.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backups/backup_config.h"
#include "error/command_error.h"

namespace ombrail {

struct BackupEntry {
  std::string path;  // the folder joined with `name`
  std::string name;  // the file name, letter case kept
  std::uint64_t size = 0;
  std::int64_t createdAt = 0;  // milliseconds since the epoch
};

// The chosen folder when it is an existing directory (links followed).
CommandResult<std::filesystem::path> backup_folder(const BackupConfig& config);

// One folder entry as the enumeration reports it.
struct FolderEntry {
  std::string_view file_name;
  bool regular_file = false;  // judged without following a link
  std::uint64_t size = 0;
  struct timespec last_write {};
};

// Whether a file name is one of the names a backup of `database_name` takes:
// the name, "-", a stamp, an optional "-" and number, ".sqlite".
bool is_backup_file_name(std::string_view database_name, std::string_view file_name);

// The entry of a backup of `database_name`, or nothing for any other file.
std::optional<BackupEntry> backup_entry_from_file(std::string_view database_name, const FolderEntry& entry,
                                                  const std::filesystem::path& folder);

// True when a comes before b: later createdAt first, then the higher number suffix.
bool compare_backups(std::string_view database_name, const BackupEntry& a, const BackupEntry& b);

// The backups of one database in a folder, newest first.
CommandResult<std::vector<BackupEntry>> scan_backups(const std::filesystem::path& folder,
                                                     std::string_view database_name);

// The body of backup_list: the name is checked first; no folder chosen
// answers an empty list.
CommandResult<std::vector<BackupEntry>> list_backups(const std::filesystem::path& config_path,
                                                     std::string_view database_name);

// {"path":…,"name":…,"size":…,"createdAt":…}, compact.
std::string backup_entry_to_json(const BackupEntry& entry);

// A JSON array of entries, in list order.
std::string backup_list_to_json(const std::vector<BackupEntry>& entries);

}  // namespace ombrail
