#include "commands/page_call.h"

namespace ombrail {

namespace {

constexpr std::string_view NOT_A_CALL = R"(invalid call: expected {"cmd": <name>, "args": {…}})";

}  // namespace

Result<PageCall, std::string> read_page_call(std::string_view text) {
  using Event = nlohmann::json::parse_event_t;
  bool too_deep = false;
  // A container past the limit is discarded as soon as it opens, so nothing
  // under it is built; the parser itself keeps its nesting on the heap.
  auto within_depth = [&too_deep](int depth, Event event, nlohmann::json&) {
    if ((event == Event::object_start || event == Event::array_start) && depth >= MAX_CALL_DEPTH) {
      too_deep = true;
      return false;
    }
    return true;
  };
  auto parsed = nlohmann::json::parse(text, within_depth, false);
  if (too_deep || parsed.is_discarded() || !parsed.is_object()) return unexpected(std::string(NOT_A_CALL));
  auto command = parsed.find("cmd");
  if (command == parsed.end() || !command->is_string()) return unexpected(std::string(NOT_A_CALL));
  PageCall call{command->get<std::string>(), nlohmann::json::object()};
  if (auto args = parsed.find("args"); args != parsed.end()) call.args = std::move(*args);
  return call;
}

std::string reply_envelope(const CommandAnswer& answer) {
  return (answer.ok ? std::string(R"({"ok":true,"value":)") : std::string(R"({"ok":false,"error":)")) + answer.json +
         "}";
}

std::string command_not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }

}  // namespace ombrail
