#include "database/close_connection.h"

#include "error/sql_error.h"

namespace ombrail {

CommandResult<> map_close_error(int close_result, ConnectionHandle connection) {
  if (close_result == SQLITE_OK) {
    (void)connection.release();
    return {};
  }
  CommandError error = map_sql_error(sql_error_from(connection.get(), close_result));
  connection.reset();
  return fail(std::move(error));
}

CommandResult<> close_connection(OpenDatabase database) {
  // `database` keeps the authorizer's flag alive until the connection is gone.
  const int result = sqlite3_close(database.connection.get());
  return map_close_error(result, std::move(database.connection));
}

}  // namespace ombrail
