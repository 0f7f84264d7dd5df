// The window's menu bar as the page describes it, before any toolkit sees it:
// menus, submenus, items with an id, a text, an enabled flag and an
// accelerator, and the predefined items (separator, the edit commands of the
// focused field, quit).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace ombrail {

enum class MenuKind { Menu, Submenu, Item, Predefined };
enum class PredefinedItem { Separator, Undo, Redo, Cut, Copy, Paste, SelectAll, Quit };

struct Accelerator {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;  // the key's X keysym name: "n", "comma", "Return", "F1"

  bool operator==(const Accelerator&) const = default;
};

struct MenuNode {
  MenuKind kind = MenuKind::Item;
  std::string id;
  std::string text;  // empty for a predefined item without its own text
  bool enabled = true;
  std::optional<Accelerator> accelerator;
  // Shown beside the text but never bound: the key belongs to the page (the
  // field's own undo, copy, …), so the menu must not take it first.
  bool accelerator_is_label = false;
  PredefinedItem predefined = PredefinedItem::Separator;
  std::vector<std::shared_ptr<MenuNode>> children;  // menus and submenus
};

// "CmdOrCtrl+Shift+N", "CmdOrCtrl+,", "F1". On this system Cmd and Ctrl both
// mean Control, Super (or Meta) the logo key, Option Alt.
Result<Accelerator, std::string> parse_accelerator(std::string_view text);

// Finds an item created earlier by its handle; null when there is none.
using MenuLookup = std::function<std::shared_ptr<MenuNode>(long long rid)>;

// One item from the page's description {"kind": …, "options": {…}}; items of
// a menu or submenu are descriptions too, or {"rid": n} for an item made
// before. `next_id` names items that come without an id.
Result<std::shared_ptr<MenuNode>, std::string> build_menu_node(const nlohmann::json& description, const MenuLookup& lookup,
                                                               const std::function<std::string()>& next_id);

// The description `build_menu_node` builds `node` from again (items inline,
// never by handle): how the bar is kept from one start to the next.
nlohmann::json describe_menu_node(const MenuNode& node);

// Appends items (descriptions or {"rid": n}) to a menu or submenu. Refused
// when an item would end up inside itself.
Result<void, std::string> append_menu_items(MenuNode& parent, const nlohmann::json& items, const MenuLookup& lookup,
                                            const std::function<std::string()>& next_id);

}  // namespace ombrail
