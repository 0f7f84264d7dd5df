/*
 * Wraps the two SQLite allocator calls that hand out blocks, malloc and realloc, so that each
 * successful, non-empty result also goes to advise_large_buffer.
 */
#include "database/sqlite_memory.h"

#include <sqlite3.h>

#include "common/large_buffer.h"

namespace ombrail {

namespace {

sqlite3_mem_methods system_methods{};

void* advised_malloc(int size) {
  void* memory = system_methods.xMalloc(size);
  if (memory != nullptr && size > 0) advise_large_buffer(memory, static_cast<std::size_t>(size));
  return memory;
}

void* advised_realloc(void* old, int size) {
  void* memory = system_methods.xRealloc(old, size);
  if (memory != nullptr && size > 0) advise_large_buffer(memory, static_cast<std::size_t>(size));
  return memory;
}

}  // namespace

bool advise_sqlite_large_values() {
  // The static initializer runs once and later calls repeat its answer; installing twice could
  // read advised_malloc back into system_methods and make it call itself.
  static const bool installed = [] {
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &system_methods) != SQLITE_OK) return false;
    sqlite3_mem_methods advised = system_methods;
    advised.xMalloc = &advised_malloc;
    advised.xRealloc = &advised_realloc;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &advised) == SQLITE_OK;
  }();
  return installed;
}

}  // namespace ombrail
