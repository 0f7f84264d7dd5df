// A fresh folder per test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

namespace ombrail::testing {

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "ombrail-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    // Gives the owner's rights back to the top folder in case a test took them away, since its
    // entries could not be removed without them. Errors are dropped, not thrown out of the
    // destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace ombrail::testing
