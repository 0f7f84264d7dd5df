/*
 * Turns a database name into the paths of its files, and unlinks those files. database_path passes
 * a name through validate_db_name before it becomes part of a path, so what it gives join_path is
 * one plain component. The removal half starts from a finished path and checks no name:
 * remove_database_files takes the three paths from database_file_set and hands each to
 * remove_file_if_exists, which sorts errno into success or a mapped error.
 */
#include "paths/database_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error/io_error.h"

namespace ombrail {

namespace {

CommandError invalid_name() { return CommandError(codes::invalid_name, "nom de base invalide"); }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// Works byte by byte and gives the name back in the letter case it came in. Dots and slashes are
// refused like any other byte outside the set, so "../x" fails at its first character and an
// accented letter at its first byte.
CommandResult<std::string> validate_db_name(std::string_view name) {
  if (name.empty() || name.size() > 80) return fail(invalid_name());
  for (char c : name) {
    if (!is_name_char(c)) return fail(invalid_name());
  }
  // The upper-case copy serves only the comparisons below, so "con" and "Con" are both refused as
  // CON.
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const char* reserved : {"CON", "PRN", "AUX", "NUL"}) {
    if (upper == reserved) return fail(invalid_name());
  }
  // Only names of exactly four characters are meant: "com1" becomes COM1 and is refused, while
  // "com10" has five and passes.
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
      upper[3] <= '9') {
    return fail(invalid_name());
  }
  return std::string(name);
}

CommandResult<std::filesystem::path> database_path(const std::filesystem::path& databases_folder,
                                                   std::string_view name) {
  auto valid = validate_db_name(name);
  if (!valid) return fail(std::move(valid).error());
  std::string file_name = *valid + "." + std::string(DATABASE_EXTENSION);
  return join_path(databases_folder, file_name);
}

// The / operator drops the folder when the file name is absolute, so the name must not begin with
// a slash; one built by database_path cannot.
std::filesystem::path join_path(const std::filesystem::path& folder, std::string_view file_name) {
  return folder / std::filesystem::path(std::string(file_name));
}

// Joined as strings because the / operator would put a separator before the suffix and name a file
// inside a folder.
std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  return std::filesystem::path(path.native() + std::string(suffix));
}

std::array<std::filesystem::path, 3> database_file_set(const std::filesystem::path& database_file) {
  return {database_file, path_with_suffix(database_file, "-wal"), path_with_suffix(database_file, "-shm")};
}

CommandResult<> remove_file_if_exists(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) return {};
  // Copied at once, since a later library call may overwrite errno.
  const int error_number = errno;
  if (error_number == ENOENT || error_number == ENOTDIR) return {};
  // Linux answers EISDIR for a folder; a folder is never removed, and it
  // reads as the access-denied failure that the page knows.
  if (error_number == EISDIR) {
    return fail(map_io_error("suppression", IoError{IoErrorKind::PermissionDenied, error_number}));
  }
  return fail(map_io_error("suppression", IoError::from_errno(error_number)));
}

// Each result is dropped, so a file that cannot be removed does not keep the next from being
// tried.
void remove_database_files(const std::filesystem::path& database_file) {
  for (const auto& path : database_file_set(database_file)) {
    (void)remove_file_if_exists(path);
  }
}

}  // namespace ombrail
