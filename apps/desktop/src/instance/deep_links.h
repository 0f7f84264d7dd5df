// What the running program does with a later launch's arguments: bring its
// window forward and send each link of its scheme to the page, in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ombrail {

inline constexpr std::string_view DEEP_LINK_EVENT = "deep-link";

// The parts of the shell the forwarding uses; the window layer provides them.
class DeepLinkShell {
 public:
  virtual ~DeepLinkShell() = default;
  // Un-minimise, show and focus window `main`, each step tried even when the
  // one before failed; nothing when the window does not exist.
  virtual void focus_main_window() = 0;
  // Sends an event to every web view and native listener. A failure is the
  // shell's to ignore.
  virtual void emit_event(std::string_view event, const nlohmann::json& payload) = 0;
};

// Emits `deep-link` with the text as a JSON string when it is a link of the
// scheme; anything else is dropped without a word.
void emit_deep_link(DeepLinkShell& shell, std::string_view text);

// Focus first, links or not; then one event per link, in argument order.
void forward_instance_args(DeepLinkShell& shell, const std::vector<std::string>& arguments);

// The single-instance callback; the working directory is not used.
void on_second_instance(DeepLinkShell& shell, const std::vector<std::string>& arguments,
                        const std::string& working_directory);

// The links that started the program (its own arguments, path excluded), as
// the page asks for them at start: an array of texts, or null.
nlohmann::json starting_links(const std::vector<std::string>& arguments);

}  // namespace ombrail
