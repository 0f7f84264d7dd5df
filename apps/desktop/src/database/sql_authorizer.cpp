/*
 * Decides, while SQLite compiles a statement, which actions are allowed. SQLite calls one of the
 * two callbacks; the read-only one adds a rule of its own and then defers to the usual one, which
 * loads the connection's flag and asks sql_authorizer. A refusal makes the compilation fail, so
 * the statement never runs.
 */
#include "database/sql_authorizer.h"

#include <sqlite3.h>

namespace ombrail {

namespace {

// Length first, then bytes with only A-Z folded: no locale, no Unicode folding.
bool equals_ascii_folded(const char* text, std::string_view expected) {
  // The text must not be null; callers test for that first.
  const std::string_view actual(text);
  if (actual.size() != expected.size()) return false;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    char a = actual[i];
    char b = expected[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool is_allowed_pragma(const char* name) {
  for (auto allowed : allowed_pragmas) {
    if (equals_ascii_folded(name, allowed)) return true;
  }
  return false;
}

}  // namespace

int sql_authorizer(bool internal, int action, const char* first, const char* second) {
  // Raised by the batch around its own BEGIN, COMMIT and ROLLBACK, which the transaction case
  // below would refuse.
  if (internal) return SQLITE_OK;
  switch (action) {
    case SQLITE_PRAGMA:
      if (first == nullptr) return SQLITE_OK;
      return is_allowed_pragma(first) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_TRANSACTION:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      // SQLite leaves the text out only for an ATTACH or DETACH given by an
      // expression; the limit of zero attached databases refuses those.
      return first == nullptr ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_SAVEPOINT:
      return first == nullptr || second == nullptr ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
      if (second == nullptr) return SQLITE_OK;
      return equals_ascii_folded(second, "load_extension") ? SQLITE_DENY : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

int read_only_authorizer_callback(void* flag, int action, const char* first, const char* second,
                                  const char* database, const char* trigger) {
  if (action == SQLITE_PRAGMA && first != nullptr && second != nullptr &&
      equals_ascii_folded(first, "foreign_keys")) {
    return SQLITE_DENY;
  }
  return sql_authorizer_callback(flag, action, first, second, database, trigger);
}

int sql_authorizer_callback(void* flag, int action, const char* first, const char* second, const char*,
                            const char*) {
  // Loaded afresh on every call, so a change of the flag applies from the next action checked.
  const bool internal = static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_seq_cst);
  return sql_authorizer(internal, action, first, second);
}

}  // namespace ombrail
