/*
 * Builds the shared interruption error and renders a CommandError as JSON or text.
 */
#include "error/command_error.h"

namespace ombrail {

CommandError task_interrupted() { return CommandError(codes::internal, "tâche interrompue"); }

nlohmann::ordered_json command_error_to_json(CommandError error) {
  // ordered_json keeps insertion order, so code is written before message.
  nlohmann::ordered_json out;
  out["code"] = error.code;
  out["message"] = std::move(error.message);
  return out;
}

std::string command_error_text(const CommandError& error) {
  std::string text(error.code);
  text += " : ";
  text += error.message;
  return text;
}

}  // namespace ombrail
