/*
 * Passes bytes between processes through an anonymous memory file. The sending side writes the
 * pieces in order and then seals the file; the receiving side checks the seals, then the size, and
 * only then maps it read-only. Failures of system calls come back as text that includes the errno
 * message.
 */
#include "common/sealed_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ombrail {

namespace {

// The last seal forbids changing the set of seals afterwards.
constexpr int SEALS = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

Result<FileDescriptor, std::string> sealed_memory_file(std::span<const std::span<const std::uint8_t>> pieces) {
  FileDescriptor file(::memfd_create("ombrail-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!file) return unexpected(failure("memory file"));
  for (const auto& bytes : pieces) {
    if (!write_all(file.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
      return unexpected(failure("memory file write"));
    }
  }
  // Sealing must follow the last write, since the write seal makes later writes fail.
  if (::fcntl(file.get(), F_ADD_SEALS, SEALS) != 0) return unexpected(failure("memory file seal"));
  return file;
}

SealedView::~SealedView() {
  // A moved-from view holds null, so each mapping is released once.
  if (data_ != nullptr && size_ > 0) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

Result<SealedView, std::string> map_sealed_memory_file(int fd, std::size_t max_size) {
  // Without every seal the sender could still change or cut the bytes while
  // they are read (a cut one would fault the reader).
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & SEALS) != SEALS) return unexpected(std::string("not a sealed memory file"));
  struct stat status {};
  if (::fstat(fd, &status) != 0) return unexpected(failure("memory file size"));
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size > max_size) return unexpected(std::string("memory file too large"));
  // mmap rejects a length of zero, so an empty file becomes a view without a mapping.
  if (size == 0) return SealedView(nullptr, 0);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return unexpected(failure("memory file map"));
  // The mapping stays valid even after the caller closes the descriptor.
  return SealedView(static_cast<const std::uint8_t*>(data), size);
}

}  // namespace ombrail
