// The backup settings: where backups go, how often the page asks for one and
// how many of each database remain. One small file, backup.json, in the
// configuration folder; nothing is kept in memory between commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "error/command_error.h"

namespace ombrail {

struct BackupConfig {
  std::optional<std::string> folder;  // absent: no folder chosen
  std::uint32_t everyHours = 24;
  std::uint32_t keep = 10;

  bool operator==(const BackupConfig&) const = default;
};

inline constexpr std::uint32_t MAX_EVERY_HOURS = 168;
inline constexpr std::uint32_t MAX_KEEP = 100;
inline constexpr std::size_t MAX_FOLDER_BYTES = 4096;

// Never fails: a missing, unreadable or malformed file, or a number out of
// bounds, gives the whole default record.
BackupConfig load_backup_config(const std::filesystem::path& path);

// The body of backup_config_get.
BackupConfig get_backup_config(const std::filesystem::path& path);

// The body of backup_config_set: checks the page's value, then writes the
// file through "<path>.tmp" and a rename. A refusal touches no file.
CommandResult<BackupConfig> set_backup_config(const std::filesystem::path& path, const nlohmann::json& config);

// The file's layout: five lines, two-space indent, no final line feed.
std::string backup_config_file_text(const BackupConfig& config);

// The answer of both commands: compact, folder then everyHours then keep.
std::string backup_config_to_json(const BackupConfig& config);

}  // namespace ombrail
