// The wrappers of db_select, db_batch, db_close, db_destroy and db_size: read
// the arguments (a missing or mistyped one is the shell's refusal text and no
// body runs), run the body, write its answer.
#include <array>

#include "commands/arguments.h"
#include "commands/command_table.h"
#include "database/batch.h"
#include "database/database_lifecycle.h"
#include "database/query.h"

namespace ombrail {

namespace {

// Turns a body's result into an answer: a failure becomes the error and write is not called, while
// a success goes to write, which returns the JSON to serialise. T is deduced from the result, so a
// wrapper supplies just the body call and a small lambda.
template <typename T, typename Write>
CommandAnswer answer(CommandResult<T> result, Write write) {
  if (!result) return CommandAnswer::error(std::move(result).error());
  return CommandAnswer::success(write(*result));
}

CommandAnswer answer_null(CommandResult<> result) {
  if (!result) return CommandAnswer::error(std::move(result).error());
  // Either success overload could take a bare nullptr, so the json type is named to choose one.
  return CommandAnswer::success(nlohmann::json(nullptr));
}

CommandAnswer db_select(const AppState& state, const nlohmann::json& args) {
  auto name = text_argument(args, "db_select", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  auto sql = text_argument(args, "db_select", "sql");
  if (!sql) return CommandAnswer::refusal(sql.error());
  // The value's type is not checked here: anything but null goes to the body as it is, and an
  // absent or null params arrives as nullopt.
  const auto params = optional_argument(args, "params");
  auto rows = select_rows_json(*state.registry, *name, *sql, params);
  if (!rows) return CommandAnswer::error(std::move(rows).error());
  // The rows are already JSON text, so they are moved straight into the answer instead of going
  // through the helper above, which serialises a value.
  return CommandAnswer::success_text(std::move(*rows));
}

CommandAnswer db_batch(const AppState& state, const nlohmann::json& args) {
  auto name = text_argument(args, "db_batch", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  auto statements = value_argument(args, "db_batch", "statements");
  if (!statements) return CommandAnswer::refusal(statements.error());
  // The statements are passed by reference into args, which lives until the body returns. Counts
  // of 1, 0 and 3 are written as [1,0,3], and an empty vector as [].
  return answer(execute_batch(*state.registry, *name, statements->get()),
                [](const std::vector<std::int64_t>& counts) { return nlohmann::json(counts); });
}

CommandAnswer db_close(const AppState& state, const nlohmann::json& args) {
  auto name = text_argument(args, "db_close", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  return answer_null(close_database(*state.registry, *name));
}

CommandAnswer db_destroy(const AppState& state, const nlohmann::json& args) {
  auto name = text_argument(args, "db_destroy", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  return answer_null(destroy_database(*state.registry, *name));
}

CommandAnswer db_size(const AppState& state, const nlohmann::json& args) {
  auto name = text_argument(args, "db_size", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  // The size stays an unsigned 64-bit integer in the JSON, so a large one cannot turn negative.
  return answer(database_size(*state.registry, *name), [](std::uint64_t size) { return nlohmann::json(size); });
}

// Each name is also spelt out in its wrapper's argument reads, which put it in refusal texts, so a
// rename must change both.
constexpr std::array DATABASE_COMMANDS = {
    CommandEntry{"db_select", db_select},   CommandEntry{"db_batch", db_batch}, CommandEntry{"db_close", db_close},
    CommandEntry{"db_destroy", db_destroy}, CommandEntry{"db_size", db_size},
};

}  // namespace

// The span only views the array, which has static storage, so it stays valid for the whole run.
std::span<const CommandEntry> database_command_entries() { return DATABASE_COMMANDS; }

}  // namespace ombrail
