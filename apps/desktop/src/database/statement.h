// Steps shared by the query and the batch: compiling one statement of a text,
// and binding the wire values by position.
#pragma once

#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "database/open_database.h"
#include "database/sql_value.h"
#include "error/command_error.h"

namespace ombrail {

// One statement compiled from the start of `text`, and how many bytes of the
// text it took (blanks and comments included). `statement` is empty when the
// text began with nothing to run (only blanks, comments or a lone ";").
struct Compiled {
  StatementHandle statement;
  std::size_t consumed;
};

// A failure is mapped with `text` as the compiled text, so a positioned error
// reads "<message> in <text> at offset <n>".
CommandResult<Compiled> compile_statement(sqlite3* db, std::string_view text);

// Binds value k to placeholder k while both exist, then refuses a count that
// differs from the statement's placeholder count ("Got g, needed n").
// A null statement has no placeholders.
// The values are bound in place, not copied: they must outlive the statement.
CommandResult<> bind_values(sqlite3* db, sqlite3_stmt* statement, const std::vector<SqlValue>& values);

}  // namespace ombrail
