// Replacing a small file whole, so that a crash or a power cut leaves the old
// content or the new one, never a half-written file: backup.json and the
// window state.
#pragma once

#include <filesystem>
#include <string_view>

namespace ombrail {

// Flushes a folder's entries (a rename, a creation) to the disk.
bool sync_folder(const std::filesystem::path& folder);

// Writes `bytes` to "<path>.tmp", flushes it, renames it over `path` and
// flushes the folder. On failure errno tells why, and `path` is untouched.
bool replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ombrail
