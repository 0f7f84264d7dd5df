/*
 * Serialises values, errors and refusal texts to JSON and sets the flag that tells resolving from
 * rejecting; a refusal text becomes a quoted JSON string.
 */
#include "commands/command_answer.h"

namespace ombrail {

CommandAnswer CommandAnswer::success(const nlohmann::json& value) { return {true, write_json(value)}; }

CommandAnswer CommandAnswer::success(const nlohmann::ordered_json& value) { return {true, write_json(value)}; }

CommandAnswer CommandAnswer::error(CommandError error) {
  return {false, write_json(command_error_to_json(std::move(error)))};
}

CommandAnswer CommandAnswer::refusal(const std::string& text) { return {false, write_json(nlohmann::json(text))}; }

}  // namespace ombrail
