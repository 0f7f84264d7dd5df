// The page's calls as text, read the same way by the window's message handler
// and by the command host: {"cmd": <name>, "args": {…}} in, one envelope out.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command_answer.h"
#include "common/result.h"

namespace ombrail {

struct PageCall {
  std::string command;
  nlohmann::json args;  // an empty object when the call gives none
};

// No call of the page nests this deep; a deeper line is refused before its
// value is built, since taking such a value apart can exhaust the stack.
inline constexpr int MAX_CALL_DEPTH = 128;

// The call, or the refusal text for a line that is not one.
Result<PageCall, std::string> read_page_call(std::string_view text);

// The one JSON text a caller receives per call: {"ok":true,"value":…} or
// {"ok":false,"error":…}, the error being a command's CommandError object or
// a plain-text refusal.
std::string reply_envelope(const CommandAnswer& answer);
// Its text up to the answer's own JSON; a closing brace follows that.
std::string_view envelope_opening(const CommandAnswer& answer);

// The same envelope written to a stream piece by piece, so a large answer is
// not copied into a second text first.
void write_envelope(std::ostream& out, const CommandAnswer& answer);

// The refusal of a name that no command or facility answers.
std::string command_not_found(std::string_view command);

}  // namespace ombrail
