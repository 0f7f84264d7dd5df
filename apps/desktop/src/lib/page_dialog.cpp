/*
 * Turns the JSON text of a page's dialog request into a typed alert or confirm, or into an error
 * text, without throwing on malformed input.
 */
#include "lib/page_dialog.h"

#include <nlohmann/json.hpp>

namespace ombrail {

Result<PageDialogRequest, std::string> parse_page_dialog(std::string_view json_text) {
  auto request = nlohmann::json::parse(json_text, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return unexpected(std::string("a dialog request is an object"));
  auto kind = request.find("kind");
  auto message = request.find("message");
  // The tests against `end` come first, as the iterators may not be dereferenced otherwise.
  if (kind == request.end() || !kind->is_string() || message == request.end() || !message->is_string()) {
    return unexpected(std::string("a dialog request has a kind and a message"));
  }
  if (*kind == "alert") return PageDialogRequest{PageDialogRequest::Kind::Alert, message->get<std::string>()};
  if (*kind == "confirm") return PageDialogRequest{PageDialogRequest::Kind::Confirm, message->get<std::string>()};
  // Kinds match exactly, so "Alert" ends here.
  return unexpected("unknown dialog kind " + kind->get<std::string>());
}

}  // namespace ombrail
