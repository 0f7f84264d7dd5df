/*
 * Picks the program's own links out of a launch's arguments: those of a later launch are emitted
 * as events one by one, those of the first are gathered into one JSON value.
 */
#include "instance/deep_links.h"

#include "paths/app_link.h"

namespace ombrail {

void emit_deep_link(DeepLinkShell& shell, std::string_view text) {
  if (!is_app_link(text)) return;
  shell.emit_event(DEEP_LINK_EVENT, nlohmann::json(std::string(text)));
}

void forward_instance_args(DeepLinkShell& shell, const std::vector<std::string>& arguments) {
  shell.focus_main_window();
  // The first argument is the program's own path.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (is_app_link(arguments[i])) emit_deep_link(shell, arguments[i]);
  }
}

void on_second_instance(DeepLinkShell& shell, const std::vector<std::string>& arguments, const std::string&) {
  forward_instance_args(shell, arguments);
}

nlohmann::json starting_links(const std::vector<std::string>& arguments) {
  nlohmann::json links = nlohmann::json::array();
  // Starts at 1 to pass over the program's path; with an empty list the body never runs.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (is_app_link(arguments[i])) links.push_back(arguments[i]);
  }
  return links.empty() ? nlohmann::json(nullptr) : links;
}

}  // namespace ombrail
