/*
 * Settles at launch whether this process goes on, then brings later launches to the page. A claim
 * without an exit code means carry on, with or without a held instance. `launch_received` moves
 * each message to the main loop, where `on_second_instance` gets this object as its shell.
 */
#include "lib/deep_links_host.h"

#include <unistd.h>

namespace ombrail {

namespace {

std::string working_directory() {
  std::string buffer(4096, '\0');
  // ERANGE means the path did not fit, so the buffer doubles, 4096 to 8192 and so on; another
  // error gives an empty string.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

}  // namespace

InstanceClaim claim_instance(const std::vector<std::string>& arguments, std::ostream& errors) {
  InstanceClaim claim;
  auto folder = instance_folder();
  if (!folder) {
    errors << "instance unique : dossier d'exécution inutilisable" << std::endl;
    return claim;
  }
  auto instance = SingleInstance::acquire(*folder, {working_directory(), arguments});
  switch (instance.role()) {
    case SingleInstance::Role::HandedOver:
      claim.exit_code = 0;
      return claim;
    case SingleInstance::Role::Unreachable:
      // Two programs on the same databases would be worse than none.
      errors << "instance unique : " << instance.problem() << std::endl;
      claim.exit_code = 1;
      return claim;
    // Neither field is set, so the program runs on without a guard.
    case SingleInstance::Role::Unguarded:
      errors << "instance unique : " << instance.problem() << std::endl;
      return claim;
    case SingleInstance::Role::First:
      claim.instance.emplace(std::move(instance));
      return claim;
  }
  return claim;
}

DeepLinksHost::DeepLinksHost(ShellHost& host, Bridge& bridge, std::vector<std::string> start_arguments)
    : host_(host), bridge_(bridge) {
  bridge_.add_facility("plugin:deep-link|get_current",
                       [links = starting_links(start_arguments)](const nlohmann::json&, GrantScope, Reply reply) {
                         reply(CommandAnswer::success(links));
                       });
}

void DeepLinksHost::launch_received(InstanceMessage message) {
  // The message is moved into the job, which may run after this call returns; `this` must still
  // exist then.
  host_.post_to_main([this, message = std::move(message)] {
    on_second_instance(*this, message.arguments, message.working_directory);
  });
}

void DeepLinksHost::focus_main_window() { host_.focus_main_window(); }

void DeepLinksHost::emit_event(std::string_view event, const nlohmann::json& payload) { bridge_.emit(event, payload); }

}  // namespace ombrail
