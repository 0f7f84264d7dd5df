// The wall between the page's SQL and everything outside its own database:
// SQLite asks this authorizer about every action while it prepares a
// statement. No transaction control (the batch owns the transaction), no
// attaching or detaching, no extension loading, and only a few pragmas.
#pragma once

#include <array>
#include <atomic>
#include <string_view>

namespace ombrail {

inline constexpr std::array<std::string_view, 4> allowed_pragmas = {"user_version", "foreign_keys", "table_info",
                                                                    "index_list"};

// The decision for one action: SQLITE_OK or SQLITE_DENY, never SQLITE_IGNORE.
// `first` and `second` are SQLite's first two text arguments (may be null).
// While `internal` is set (the batch's own BEGIN, COMMIT or ROLLBACK) every
// action is allowed.
int sql_authorizer(bool internal, int action, const char* first, const char* second);

// The callback installed on a connection; `flag` is the connection's
// `std::atomic<bool>` internal flag.
int sql_authorizer_callback(void* flag, int action, const char* first, const char* second, const char* database,
                            const char* trigger);

// The same, for the statements of db_select, which only read: it also refuses
// to give foreign_keys a value. SQLite applies that pragma while it compiles
// the statement (outside a transaction), so even a statement refused
// afterwards, or never run, would have switched the checks off for good.
int read_only_authorizer_callback(void* flag, int action, const char* first, const char* second,
                                  const char* database, const char* trigger);

}  // namespace ombrail
