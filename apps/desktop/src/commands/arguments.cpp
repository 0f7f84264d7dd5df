/*
 * Looks up one key in a call's JSON arguments and gives back its value or a complete refusal text.
 * The readers share one lookup, so arguments that are not an object count as lacking the key. The
 * two required readers turn that into a refusal, while the optional one turns it into nullopt and
 * cannot refuse.
 */
#include "commands/arguments.h"

namespace ombrail {

namespace {

std::string refusal(std::string_view command, std::string_view key, const std::string& reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

// For the key sql of db_select, the finished refusal reads: invalid args `sql` for command
// `db_select`: command db_select missing required key sql.
std::string missing_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

// The JSON reader's description of a value that is not the expected type.
std::string unexpected_type(const nlohmann::json& value, std::string_view expected) {
  std::string found;
  // Numbers and booleans are quoted with their value, so 5 in place of a string gives: invalid
  // type: integer `5`, expected a string.
  switch (value.type()) {
    case nlohmann::json::value_t::null: found = "null"; break;
    case nlohmann::json::value_t::boolean: found = "boolean `" + value.dump() + "`"; break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: found = "integer `" + value.dump() + "`"; break;
    case nlohmann::json::value_t::number_float: found = "floating point `" + value.dump() + "`"; break;
    case nlohmann::json::value_t::object: found = "map"; break;
    case nlohmann::json::value_t::array: found = "sequence"; break;
    default: found = "value"; break;
  }
  return "invalid type: " + found + ", expected " + std::string(expected);
}

// The pointer leads into args, so it holds only while args lives unchanged.
const nlohmann::json* find(const nlohmann::json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(key));
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

ArgumentResult<std::string> text_argument(const nlohmann::json& args, std::string_view command, std::string_view key) {
  const auto* value = find(args, key);
  if (value == nullptr) return unexpected(refusal(command, key, missing_reason(command, key)));
  if (!value->is_string()) return unexpected(refusal(command, key, unexpected_type(*value, "a string")));
  return value->get<std::string>();
}

ArgumentResult<std::reference_wrapper<const nlohmann::json>> value_argument(const nlohmann::json& args,
                                                                            std::string_view command,
                                                                            std::string_view key) {
  const auto* value = find(args, key);
  if (value == nullptr) return unexpected(refusal(command, key, missing_reason(command, key)));
  // A null value passes, since only an absent key is refused here.
  return std::cref(*value);
}

std::optional<nlohmann::json> optional_argument(const nlohmann::json& args, std::string_view key) {
  const auto* value = find(args, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return *value;
}

}  // namespace ombrail
