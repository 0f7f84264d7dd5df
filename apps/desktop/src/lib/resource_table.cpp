/*
 * Checks the handle number in a facility call's arguments and adds the command that releases a
 * handle. The close command reads `rid` through rid_argument and sends either a refusal or null
 * once the table has dropped its entry.
 */
#include "lib/resource_table.h"

namespace ombrail {

Result<long long, std::string> rid_argument(const nlohmann::json& args, std::string_view command) {
  if (!args.is_object() || !args.contains("rid") || !args["rid"].is_number_integer()) {
    return unexpected("invalid args `rid` for command `" + std::string(command) + "`: expected an integer");
  }
  return args["rid"].get<long long>();
}

void add_resources_facility(Bridge& bridge, ResourceTable& resources) {
  bridge.add_facility("plugin:resources|close", [&resources](const nlohmann::json& args, GrantScope, Reply reply) {
    auto rid = rid_argument(args, "close");
    if (!rid) return reply(CommandAnswer::refusal(rid.error()));
    // Closing the same handle twice is refused the second time, because the first call erased the
    // entry.
    if (!resources.close(*rid)) return reply(CommandAnswer::refusal("invalid resource id " + std::to_string(*rid)));
    reply(CommandAnswer::success(nlohmann::json(nullptr)));
  });
}

}  // namespace ombrail
