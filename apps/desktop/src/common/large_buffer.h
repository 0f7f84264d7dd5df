// Buffers of many megabytes (a research PDF, its base64, the line carrying
// it). Memory the process has not touched yet is given one page at a time on
// first write, and a value of 50 MiB takes some 13,000 such pages: filling it
// can cost more than the work written into it. Asked for huge pages, the
// same buffer fills in a few dozen.
#pragma once

#include <cstddef>
#include <string>

namespace ombrail {

// Asks the kernel to back the whole 2 MiB stretches of [data, data + size)
// with huge pages when they are first written. Small buffers, and systems
// that refuse, are left as they are: it is advice, never a failure.
void advise_large_buffer(void* data, std::size_t size);

// A text of many megabytes handed on from one answer to the next: a reader
// that answers large values in turn (the command host) writes each into the
// memory of the last instead of taking fresh memory, and its first-touch
// faults, every time. `take_kept_text` gives an empty text with the capacity
// of the one kept (none kept: a new one); `keep_text` keeps a text given back
// when it is large and larger than the one kept. Safe from any thread.
std::string take_kept_text();
void keep_text(std::string text);

}  // namespace ombrail
