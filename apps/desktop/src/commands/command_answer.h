// The answer of one command: it resolves the page's promise with a JSON text,
// or rejects it with a JSON value: a CommandError object from a body, or the
// shell's own plain text (a missing or mistyped argument, an unknown command).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "common/json_text.h"
#include "error/command_error.h"

namespace ombrail {

struct CommandAnswer {
  bool ok;
  std::string json;  // compact JSON text of the resolved or rejected value

  static CommandAnswer success(const nlohmann::json& value);
  static CommandAnswer success(const nlohmann::ordered_json& value);
  static CommandAnswer success_text(std::string json_text) { return {true, std::move(json_text)}; }
  static CommandAnswer error(CommandError error);
  static CommandAnswer refusal(const std::string& text);
};

}  // namespace ombrail
