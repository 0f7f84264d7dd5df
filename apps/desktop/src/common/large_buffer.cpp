/*
 * Holds at most one large text for reuse, guarded by a mutex, and separately trims a buffer to its
 * whole 2 MiB stretches before advising the kernel.
 */
#include "common/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <utility>

namespace ombrail {

namespace {

constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
// Below this a buffer holds too few whole huge pages to be worth a system call.
constexpr std::size_t WORTH_IT = std::size_t{4} << 20;

std::mutex kept_lock;
std::string kept;

}  // namespace

std::string take_kept_text() {
  std::string text;
  {
    const std::lock_guard<std::mutex> hold(kept_lock);
    text.swap(kept);
  }
  text.clear();
  return text;
}

void keep_text(std::string text) {
  if (text.capacity() < WORTH_IT) return;
  const std::lock_guard<std::mutex> hold(kept_lock);
  // The smaller text ends up in the parameter and is freed with it.
  if (text.capacity() > kept.capacity()) kept.swap(text);
}

void advise_large_buffer(void* data, std::size_t size) {
  if (data == nullptr || size < WORTH_IT) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Rounded inward: a buffer from 3 to 9 MiB is advised from 4 to 8 MiB.
  const std::uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t end = (start + size) & ~(HUGE_PAGE - 1);
  if (first >= end) return;
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace ombrail
