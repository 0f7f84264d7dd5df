#include "common/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "common/file_descriptor.h"

namespace ombrail {

bool sync_folder(const std::filesystem::path& folder) {
  FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return handle && ::fsync(handle.get()) == 0;
}

bool replace_file(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temporary(path.native() + ".tmp");
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file) return false;
  // On the disk before the rename, so that the name never points at an
  // empty or partial file after a crash.
  if (!write_all(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.close()) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    errno = error_number;
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    errno = error_number;
    return false;
  }
  // The new name is in place; a folder that cannot be flushed changes nothing more.
  (void)sync_folder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
  return true;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace ombrail
