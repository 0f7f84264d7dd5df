// Closing a connection whose outcome matters: the registry's entries (db_close,
// db_destroy, a restore) and a backup's copy connection.
#pragma once

#include "database/open_database.h"
#include "error/command_error.h"

namespace ombrail {

// The outcome of an explicit close: success, or the mapped failure, after
// which the connection is released all the same (a second close, outcome
// ignored).
CommandResult<> map_close_error(int close_result, ConnectionHandle connection);

// Closes a connection taken out of the registry's map.
CommandResult<> close_connection(OpenDatabase database);

}  // namespace ombrail
