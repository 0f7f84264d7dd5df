// Setting a database that cannot be opened or read aside: its file and its
// "-wal" and "-shm" companions are renamed beside it, never deleted, so the
// next open starts an empty database and the writer's unsent work stays in
// the file kept. Only a database name comes in: the files are always those of
// the program's own databases folder.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "database/database_registry.h"

namespace ombrail {

// The file the database was renamed to, and its name alone.
struct SetAsideFile {
  std::string path;
  std::string name;
};

// <name>.damaged-<local stamp>.sqlite, or with "-1" to "-999" before
// ".sqlite" when that name, or one of its companions, is taken. The point in
// it makes it a name no database command accepts, so nothing opens it again
// by mistake.
std::string set_aside_file_name(std::string_view name, std::string_view stamp, int number);

// Under the registry's lock: closes the database's connection, then renames
// "-shm", "-wal" and last the database file itself (a file or whatever stands
// in its place) to the set-aside name, each refusing to replace a file. When
// the database file cannot be renamed, the companions go back. Nothing of the
// three on disk: "db_not_found".
CommandResult<SetAsideFile> set_aside_database(DatabaseRegistry& registry, std::string_view name);
CommandResult<SetAsideFile> set_aside_database_at(DatabaseRegistry& registry, std::string_view name,
                                                  std::time_t now);

// {"path": …, "name": …}
nlohmann::ordered_json set_aside_file_to_json(const SetAsideFile& file);

}  // namespace ombrail
