/*
 * Gives the page handles to menu nodes and puts one of them in the window's bar. `new` stores a
 * node in the resource table, `append` and `set_as_app_menu` find it again by its handle, and
 * choosing an item comes back as `MENU_EVENT`. All handlers share one `MenuContext`, which also
 * remembers the text of the bar last kept on disk.
 */
#include "lib/menu_facility.h"

#include <memory>

#include "common/replace_file.h"

namespace ombrail {

namespace {

// Owned jointly by the handlers and the bar's callback, so it lives as long as one of them; the
// bridge, host and table are only referenced and must outlive it.
struct MenuContext {
  Bridge& bridge;
  ShellHost& host;
  ResourceTable& resources;
  std::filesystem::path kept_bar;
  std::string kept_text;
  long long next_id = 1;

  MenuLookup lookup() {
    return [this](long long rid) { return resources.get<MenuNode>(rid); };
  }
  // Numbers run on across calls, the kept bar included: "menu-item-1", then "menu-item-2".
  std::function<std::string()> ids() {
    return [this] { return "menu-item-" + std::to_string(next_id++); };
  }
  // Written only when it changed; a failed write only loses the bar at the next start.
  void keep(const MenuNode& menu) {
    if (kept_bar.empty()) return;
    auto text = describe_menu_node(menu).dump();
    if (text == kept_text) return;
    std::error_code ignored;
    std::filesystem::create_directories(kept_bar.parent_path(), ignored);
    // `kept_text` changes only after a successful write, so a failed one is tried again when the
    // same bar is next set.
    if (replace_file(kept_bar, text)) kept_text = std::move(text);
  }
};

void show_bar(const std::shared_ptr<MenuContext>& context, std::shared_ptr<const MenuNode> menu) {
  context->host.set_menu_bar(std::move(menu), [context](const std::string& id) {
    context->bridge.emit(MENU_EVENT, nlohmann::json{{"id", id}});
  });
}

// A kept bar that cannot be read or built is no bar: the page sends its own.
void show_kept_bar(const std::shared_ptr<MenuContext>& context) {
  if (context->kept_bar.empty()) return;
  std::string text = read_file(context->kept_bar);
  // Handles belong to one run's resource table, so none can be resolved from a kept text.
  auto none = [](long long) { return std::shared_ptr<MenuNode>(); };
  // With `false`, parsing bad text yields a discarded value instead of throwing.
  auto menu = build_menu_node(nlohmann::json::parse(text, nullptr, false), none, context->ids());
  if (!menu || (*menu)->kind != MenuKind::Menu) return;
  // Remembered so that the page sending an identical bar causes no write.
  context->kept_text = std::move(text);
  show_bar(context, *menu);
}

}  // namespace

void add_menu_facility(Bridge& bridge, ShellHost& host, ResourceTable& resources, const std::filesystem::path& kept_bar) {
  auto context = std::make_shared<MenuContext>(MenuContext{bridge, host, resources, kept_bar, {}});
  show_kept_bar(context);

  bridge.add_facility("plugin:menu|new", [context](const nlohmann::json& args, GrantScope, Reply reply) {
    auto node = build_menu_node(args, context->lookup(), context->ids());
    if (!node) return reply(CommandAnswer::refusal("invalid menu: " + node.error()));
    nlohmann::ordered_json answer;
    // `rid` is the handle for later calls; `id` is what the menu event carries.
    answer["rid"] = context->resources.add(*node);
    answer["id"] = (*node)->id;
    reply(CommandAnswer::success(answer));
  });

  bridge.add_facility("plugin:menu|append", [context](const nlohmann::json& args, GrantScope, Reply reply) {
    auto rid = rid_argument(args, "append");
    if (!rid) return reply(CommandAnswer::refusal(rid.error()));
    auto parent = context->resources.get<MenuNode>(*rid);
    if (!parent) return reply(CommandAnswer::refusal("invalid resource id " + std::to_string(*rid)));
    // Static because `items` is a reference and needs an array that outlives the expression.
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
    // The handle of a submenu or a single item is refused like an unknown one.
    if (!menu || menu->kind != MenuKind::Menu) {
      return reply(CommandAnswer::refusal("invalid resource id " + std::to_string(*rid) + ": not a menu"));
    }
    // The bar shows the menu as it is now; a later change needs a new call.
    show_bar(context, menu);
    context->keep(*menu);
    reply(CommandAnswer::success(nlohmann::json(nullptr)));
  });
}

}  // namespace ombrail
