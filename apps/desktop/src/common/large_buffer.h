// Buffers of many megabytes (a research PDF, its base64, the line carrying
// it). Memory the process has not touched yet is given one page at a time on
// first write, and a value of 50 MiB takes some 13,000 such pages: filling it
// can cost more than the work written into it. Asked for huge pages, the
// same buffer fills in a few dozen.
#pragma once

#include <cstddef>

namespace ombrail {

// Asks the kernel to back the whole 2 MiB stretches of [data, data + size)
// with huge pages when they are first written. Small buffers, and systems
// that refuse, are left as they are: it is advice, never a failure.
void advise_large_buffer(void* data, std::size_t size);

}  // namespace ombrail
