#include "lib/menu_facility.h"

#include <memory>

namespace ombrail {

namespace {

struct MenuContext {
  Bridge& bridge;
  ShellHost& host;
  ResourceTable& resources;
  long long next_id = 1;

  MenuLookup lookup() {
    return [this](long long rid) { return resources.get<MenuNode>(rid); };
  }
  std::function<std::string()> ids() {
    return [this] { return "menu-item-" + std::to_string(next_id++); };
  }
};

}  // namespace

void add_menu_facility(Bridge& bridge, ShellHost& host, ResourceTable& resources) {
  auto context = std::make_shared<MenuContext>(MenuContext{bridge, host, resources});

  bridge.add_facility("plugin:menu|new", [context](const nlohmann::json& args, GrantScope, Reply reply) {
    auto node = build_menu_node(args, context->lookup(), context->ids());
    if (!node) return reply(CommandAnswer::refusal("invalid menu: " + node.error()));
    nlohmann::ordered_json answer;
    answer["rid"] = context->resources.add(*node);
    answer["id"] = (*node)->id;
    reply(CommandAnswer::success(answer));
  });

  bridge.add_facility("plugin:menu|append", [context](const nlohmann::json& args, GrantScope, Reply reply) {
    auto rid = rid_argument(args, "append");
    if (!rid) return reply(CommandAnswer::refusal(rid.error()));
    auto parent = context->resources.get<MenuNode>(*rid);
    if (!parent) return reply(CommandAnswer::refusal("invalid resource id " + std::to_string(*rid)));
    static const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json& items = args.contains("items") ? args["items"] : none;
    auto appended = append_menu_items(*parent, items, context->lookup(), context->ids());
    if (!appended) return reply(CommandAnswer::refusal("invalid menu: " + appended.error()));
    reply(CommandAnswer::success(nlohmann::json(nullptr)));
  });

  bridge.add_facility("plugin:menu|set_as_app_menu", [context](const nlohmann::json& args, GrantScope, Reply reply) {
    auto rid = rid_argument(args, "set_as_app_menu");
    if (!rid) return reply(CommandAnswer::refusal(rid.error()));
    auto menu = context->resources.get<MenuNode>(*rid);
    if (!menu || menu->kind != MenuKind::Menu) {
      return reply(CommandAnswer::refusal("invalid resource id " + std::to_string(*rid) + ": not a menu"));
    }
    // The bar shows the menu as it is now; a later change needs a new call.
    context->host.set_menu_bar(std::const_pointer_cast<const MenuNode>(menu), [context](const std::string& id) {
      context->bridge.emit(MENU_EVENT, nlohmann::json{{"id", id}});
    });
    reply(CommandAnswer::success(nlohmann::json(nullptr)));
  });
}

}  // namespace ombrail
