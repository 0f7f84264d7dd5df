// db_batch: every entry in order inside one BEGIN IMMEDIATE … COMMIT, one
// change count per entry, nothing kept when any entry fails.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/database_registry.h"
#include "database/sql_value.h"

namespace ombrail {

// Reads every entry, checks the name, takes the registry lock for the whole
// work, refuses entries that begin with a transaction-control word, then runs
// the batch as one transaction. The counts are answered only after COMMIT.
CommandResult<std::vector<std::int64_t>> execute_batch(DatabaseRegistry& registry, std::string_view name,
                                                       const nlohmann::json& statements);

// Runs one entry on a connection inside the batch's transaction: each of its
// statements in turn (only one when it has values), answering the sum of
// SQLite's change counter after each statement that is not read-only.
CommandResult<std::int64_t> execute_batch_entry(sqlite3* db, const SqlStatement& entry);

// Whether the first word of `sql` (after Unicode blanks, ASCII letters only)
// is BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT or RELEASE, in any letter case.
bool begins_with_transaction_control(std::string_view sql);

}  // namespace ombrail
