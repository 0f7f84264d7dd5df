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

// The answer of db_select as compact JSON text: an array of objects whose keys
// are in byte order.
std::string write_rows_json(const std::vector<SqlRow>& rows);

}  // namespace ombrail
