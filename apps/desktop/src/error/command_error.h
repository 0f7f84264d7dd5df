// The one error record of every native command: a stable snake_case code that
// the page tests, and a French sentence that the page shows unchanged.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace ombrail {

struct CommandError {
  const char* code;  // static text, one of the vocabulary below
  std::string message;

  CommandError(const char* code, std::string_view message) : code(code), message(message) {}
};

template <typename T = void>
using CommandResult = Result<T, CommandError>;

inline Unexpected<CommandError> fail(const char* code, std::string_view message) {
  return {CommandError(code, message)};
}
inline Unexpected<CommandError> fail(CommandError error) { return {std::move(error)}; }

// The vocabulary of codes. Messages live beside the code that raises them;
// the fixed ones that several modules share are named here.
namespace codes {
inline constexpr const char* internal = "internal";
inline constexpr const char* io_error = "io_error";
inline constexpr const char* sql_error = "sql_error";
inline constexpr const char* forbidden_sql = "forbidden_sql";
inline constexpr const char* invalid_name = "invalid_name";
inline constexpr const char* invalid_params = "invalid_params";
inline constexpr const char* invalid_sql = "invalid_sql";
inline constexpr const char* not_readonly = "not_readonly";
inline constexpr const char* db_closing = "db_closing";
inline constexpr const char* db_open_failed = "db_open_failed";
inline constexpr const char* db_not_found = "db_not_found";
inline constexpr const char* backup_disabled = "backup_disabled";
inline constexpr const char* backup_folder_missing = "backup_folder_missing";
inline constexpr const char* backup_failed = "backup_failed";
inline constexpr const char* invalid_backup = "invalid_backup";
inline constexpr const char* invalid_config = "invalid_config";
inline constexpr const char* invalid_key = "invalid_key";
inline constexpr const char* invalid_value = "invalid_value";
inline constexpr const char* keyring_error = "keyring_error";
inline constexpr const char* update_unreachable = "update_unreachable";
inline constexpr const char* update_invalid = "update_invalid";
inline constexpr const char* update_refused = "update_refused";
inline constexpr const char* update_download_failed = "update_download_failed";
inline constexpr const char* update_install_failed = "update_install_failed";
}  // namespace codes

// "tâche interrompue": the answer of a command whose body ended without a result.
CommandError task_interrupted();

// The rejection written to the page: exactly {"code": …, "message": …}, in that order.
nlohmann::ordered_json command_error_to_json(CommandError error);

// The text form for the error stream: the code, " : " and the message.
std::string command_error_text(const CommandError& error);

}  // namespace ombrail
