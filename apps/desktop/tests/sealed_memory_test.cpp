/*
 * Sends bytes through a sealed memory file: sealed_memory_file gathers pieces into one descriptor,
 * and map_sealed_memory_file turns that descriptor into a readable view under a size limit. One
 * test follows the bytes through and tries to change the file afterwards; the other gives the
 * mapper descriptors it must turn down.
 */
#include "common/sealed_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string_view>
#include <vector>

namespace ombrail {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SealedMemory, PiecesWrittenOneAfterAnotherAreReadBackWhole) {
  // The explicit length 1 keeps the NUL byte, which a plain C string would drop. The pieces add up
  // to 3 + 1 + 0 + 2 = 6 bytes.
  const std::vector<std::span<const std::uint8_t>> pieces{bytes_of("abc"), bytes_of(std::string_view("\0", 1)),
                                                          bytes_of(""), bytes_of("de")};
  auto file = sealed_memory_file(pieces);
  ASSERT_TRUE(file) << file.error();
  auto view = map_sealed_memory_file(file->get(), 6);
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(view->bytes().data()), view->bytes().size()),
            std::string_view("abc\0de", 6));
  // Sealed: the sender can no longer change what the reader checked.
  EXPECT_EQ(::write(file->get(), "x", 1), -1);
  EXPECT_NE(::ftruncate(file->get(), 1), 0);
  // Empty is a frame too.
  auto empty = sealed_memory_file({});
  ASSERT_TRUE(empty);
  auto none = map_sealed_memory_file(empty->get(), 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->bytes().empty());
}

TEST(SealedMemory, AFileThatCouldStillChangeOrIsTooLargeIsRefused) {
  FileDescriptor unsealed(::memfd_create("unsealed", MFD_CLOEXEC));
  ASSERT_EQ(::write(unsealed.get(), "abc", 3), 3);
  EXPECT_FALSE(map_sealed_memory_file(unsealed.get(), 10));
  auto sealed = sealed_memory_file(std::vector{bytes_of("abcdef")});
  ASSERT_TRUE(sealed);
  // Six bytes against a limit of 5.
  EXPECT_FALSE(map_sealed_memory_file(sealed->get(), 5));
  EXPECT_FALSE(map_sealed_memory_file(-1, 10));
}

}  // namespace
}  // namespace ombrail
