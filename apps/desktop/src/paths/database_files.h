// How a database name becomes files on disk, and how those files are taken
// away again.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "error/command_error.h"

namespace ombrail {

inline constexpr std::string_view DATABASE_EXTENSION = "sqlite";

// 1 to 80 ASCII letters, digits, "-" and "_", and no reserved device name.
CommandResult<std::string> validate_db_name(std::string_view name);

// <databases folder>/<name>.sqlite; nothing on disk is touched.
CommandResult<std::filesystem::path> database_path(const std::filesystem::path& databases_folder,
                                                   std::string_view name);

std::filesystem::path join_path(const std::filesystem::path& folder, std::string_view file_name);

// Appends the suffix to the last component: notes.sqlite + "-wal" gives notes.sqlite-wal.
std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix);

// The database file, then its "-wal", then its "-shm" companion.
std::array<std::filesystem::path, 3> database_file_set(const std::filesystem::path& database_file);

// A missing file (or folder on the way) is success; a folder is never removed.
CommandResult<> remove_file_if_exists(const std::filesystem::path& path);

// Removes the three files of a database; failures are ignored.
void remove_database_files(const std::filesystem::path& database_file);

}  // namespace ombrail
