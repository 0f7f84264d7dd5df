// The single-instance and deep-link facilities of the shell: which launch
// runs, what a later launch's links become in the running program, and the
// page's query of the links that started it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "instance/deep_links.h"
#include "instance/single_instance.h"
#include "lib/bridge.h"
#include "lib/shell_host.h"

namespace ombrail {

struct InstanceClaim {
  std::optional<SingleInstance> instance;  // held while the program runs
  std::optional<int> exit_code;            // set when this launch must end now
};

// Run first thing, before any window or database: either this launch is the
// first instance, or its arguments went to the running one and it ends with
// code 0. Problems go to `errors`.
InstanceClaim claim_instance(const std::vector<std::string>& arguments, std::ostream& errors);

class DeepLinksHost final : public DeepLinkShell {
 public:
  // Adds "plugin:deep-link|get_current" to the bridge, answering the links
  // among `start_arguments`.
  DeepLinksHost(ShellHost& host, Bridge& bridge, std::vector<std::string> start_arguments);

  // Any thread: a later launch's message, handled on the main thread.
  void launch_received(InstanceMessage message);

  void focus_main_window() override;
  void emit_event(std::string_view event, const nlohmann::json& payload) override;

 private:
  ShellHost& host_;
  Bridge& bridge_;
};

}  // namespace ombrail
