#include "commands/page_call.h"

#include "commands/call_blobs.h"
#include "common/large_buffer.h"

namespace ombrail {

namespace {

constexpr std::string_view NOT_A_CALL = R"(invalid call: expected {"cmd": <name>, "args": {…}})";

}  // namespace

Result<PageCall, std::string> read_page_call(std::string_view text) {
  using Event = nlohmann::json::parse_event_t;
  // Each $b64 string is decoded once, straight from the text; the parser
  // meets an empty string there, and the bytes take its place.
  CutCall cut = cut_blobs(text);
  const std::string_view reading = cut.blobs.empty() ? text : std::string_view(cut.text);
  auto blob = cut.blobs.begin();
  std::size_t strings = 0;
  bool too_deep = false;
  auto read = [&](int depth, Event event, nlohmann::json& value) {
    // A container past the limit is discarded as soon as it opens, so nothing
    // under it is built; the parser itself keeps its nesting on the heap.
    if ((event == Event::object_start || event == Event::array_start) && depth >= MAX_CALL_DEPTH) {
      too_deep = true;
      return false;
    }
    // String values arrive in text order, as cut_blobs counted them.
    if (event == Event::value && value.is_string()) {
      if (blob != cut.blobs.end() && blob->ordinal == strings) {
        value = nlohmann::json::binary(std::move(blob->bytes));
        ++blob;
      }
      ++strings;
    }
    return true;
  };
  auto parsed = nlohmann::json::parse(reading, read, false);
  if (too_deep || parsed.is_discarded() || !parsed.is_object()) return unexpected(std::string(NOT_A_CALL));
  auto command = parsed.find("cmd");
  if (command == parsed.end() || !command->is_string()) return unexpected(std::string(NOT_A_CALL));
  PageCall call{command->get<std::string>(), nlohmann::json::object()};
  if (auto args = parsed.find("args"); args != parsed.end()) call.args = std::move(*args);
  return call;
}

std::string_view envelope_opening(const CommandAnswer& answer) {
  return answer.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
}

std::string reply_envelope(const CommandAnswer& answer) {
  const std::string_view opening = envelope_opening(answer);
  std::string envelope;
  envelope.reserve(opening.size() + answer.json.size() + 1);
  advise_large_buffer(envelope.data(), envelope.capacity());
  envelope.append(opening).append(answer.json).push_back('}');
  return envelope;
}

void write_envelope(std::ostream& out, const CommandAnswer& answer) {
  out << envelope_opening(answer) << answer.json << '}';
}

std::string command_not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }

}  // namespace ombrail
