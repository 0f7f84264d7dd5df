// Bytes handed between the program and its page's web process in a memory
// file: the file's descriptor crosses the process boundary, the bytes are
// copied once on each side instead of going through the web view's channels
// in small pieces. The side that reads the bytes takes only a file sealed
// against any change, so what it checked is what it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/file_descriptor.h"
#include "common/result.h"

namespace ombrail {

// A memory file holding `pieces` one after another, sealed against writing,
// shrinking and growing; or why not.
Result<FileDescriptor, std::string> sealed_memory_file(std::span<const std::span<const std::uint8_t>> pieces);

// A read-only view of a sealed memory file, unmapped with its scope.
class SealedView {
 public:
  SealedView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  ~SealedView();
  SealedView(const SealedView&) = delete;
  SealedView& operator=(const SealedView&) = delete;
  SealedView(SealedView&& other) noexcept : data_(other.data_), size_(other.size_) { other.data_ = nullptr; }
  SealedView& operator=(SealedView&&) = delete;

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// The bytes of `fd`, which must be a memory file sealed as above and hold at
// most `max_size` bytes; any other file is refused unread.
Result<SealedView, std::string> map_sealed_memory_file(int fd, std::size_t max_size);

}  // namespace ombrail
