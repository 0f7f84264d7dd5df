// db_select: one read-only statement, its rows as JSON objects.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/database_registry.h"
#include "database/sql_value.h"

namespace ombrail {

// Column name to value, ordered by name in ascending byte order; a name that
// several columns share holds the rightmost column's value.
using SqlRow = std::map<std::string, SqlValue>;

// Reads `params`, checks the name, takes the registry lock for the whole
// work, compiles `sql` as exactly one statement under the SQL authorizer,
// refuses anything that is not read-only, binds, and reads every row.
CommandResult<std::vector<SqlRow>> select_rows(DatabaseRegistry& registry, std::string_view name,
                                               std::string_view sql, const std::optional<nlohmann::json>& params);

// The same work, its answer written as compact JSON text as the rows are read:
// an array of objects whose keys are in byte order. A BLOB's base64 is written
// from SQLite's own copy of the value, so a research PDF of many megabytes is
// not copied once more before it is encoded.
CommandResult<std::string> select_rows_json(DatabaseRegistry& registry, std::string_view name, std::string_view sql,
                                            const std::optional<nlohmann::json>& params);

}  // namespace ombrail
