// Reading and replacing a small file whole, so that a crash or a power cut
// leaves the old content or the new one, never a half-written file:
// backup.json, the window state, the kept menu bar.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ombrail {

// Flushes a folder's entries (a rename, a creation) to the disk.
bool sync_folder(const std::filesystem::path& folder);

// Writes `bytes` to "<path>.tmp", flushes it, renames it over `path` and
// flushes the folder. On failure errno tells why, and `path` is untouched.
bool replace_file(const std::filesystem::path& path, std::string_view bytes);

// The whole content of `path`; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace ombrail
