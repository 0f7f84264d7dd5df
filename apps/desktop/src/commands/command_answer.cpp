#include "commands/command_answer.h"

namespace ombrail {

std::string write_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string write_json(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

CommandAnswer CommandAnswer::success(const nlohmann::json& value) { return {true, write_json(value)}; }

CommandAnswer CommandAnswer::success(const nlohmann::ordered_json& value) { return {true, write_json(value)}; }

CommandAnswer CommandAnswer::error(CommandError error) {
  return {false, write_json(command_error_to_json(std::move(error)))};
}

CommandAnswer CommandAnswer::refusal(const std::string& text) { return {false, write_json(nlohmann::json(text))}; }

}  // namespace ombrail
