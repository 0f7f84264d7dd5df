// SQLite's own copy of a large value (a stored PDF read back is one
// allocation of its whole size) written into fresh memory a page at a time:
// some 12,800 page faults for 50 MiB, whose cost swings with the machine's
// load. Its allocations of many megabytes ask for huge pages, as the
// program's own large buffers do (common/large_buffer.h).
#pragma once

namespace ombrail {

// Installs that advice around SQLite's default allocator. Must run before
// SQLite starts (before the first connection); false when it was too late
// and SQLite keeps its allocator as it was.
bool advise_sqlite_large_values();

}  // namespace ombrail
