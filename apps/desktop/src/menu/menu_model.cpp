/*
 * Builds menu trees from the page's JSON descriptions and turns them back into JSON.
 * build_menu_node makes one node and, for a menu or submenu, hands its items to append_menu_items,
 * which calls back into it for each entry that is not a handle to an existing node. Nodes are
 * shared, so one that a handle names is linked into the tree and not copied. Bad input travels up
 * as error text through the whole recursion. Accelerators are parsed into modifiers and a keysym
 * name, and written out again so that the parser can read them.
 */
#include "menu/menu_model.h"

#include <cctype>
#include <map>

namespace ombrail {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Cuts an accelerator at its plus signs; the parts are views into `text`, which must outlive them.
// The result has at least one part, since even an empty text gives one empty part.
std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The bound includes the end of the text, so "Ctrl+" yields "Ctrl" and an empty part, which
  // key_name then refuses.
  while (start <= text.size()) {
    size_t at = text.find('+', start);
    // "Ctrl++" names the plus key: an empty part after a "+" takes it.
    if (at == start && at + 1 == text.size()) {
      parts.push_back(text.substr(at));
      return parts;
    }
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// Keys other than letters, digits and function keys, by the names
// accelerators use, with their keysym names.
const std::map<std::string, std::string>& named_keys() {
  static const std::map<std::string, std::string> keys{
      {"enter", "Return"},     {"return", "Return"},   {"tab", "Tab"},          {"space", "space"},
      {"backspace", "BackSpace"}, {"delete", "Delete"}, {"escape", "Escape"},   {"esc", "Escape"},
      {"up", "Up"},            {"down", "Down"},       {"left", "Left"},        {"right", "Right"},
      {"arrowup", "Up"},       {"arrowdown", "Down"},  {"arrowleft", "Left"},   {"arrowright", "Right"},
      {"home", "Home"},        {"end", "End"},         {"pageup", "Page_Up"},   {"pagedown", "Page_Down"},
      {"insert", "Insert"},    {"plus", "plus"},       {"+", "plus"},           {"-", "minus"},
      {"=", "equal"},          {",", "comma"},         {".", "period"},         {"/", "slash"},
      {";", "semicolon"},      {"'", "apostrophe"},    {"[", "bracketleft"},    {"]", "bracketright"},
      {"\\", "backslash"},     {"`", "grave"},
  };
  return keys;
}

// Tries a single letter or digit first, then function keys, then the named keys. The order matters
// for "f", which is a letter here and not a function key without its number.
std::optional<std::string> key_name(std::string_view key) {
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) return lower(key);
  auto name = lower(key);
  // "f5" gives "F5", while "f25" and "fn" are refused here without a look at the table. The length
  // limit keeps the number to two digits.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (char c : name.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
    return std::nullopt;
  }
  auto it = named_keys().find(name);
  if (it == named_keys().end()) return std::nullopt;
  return it->second;
}

// Treats a missing member, a null one and a parent that is not an object alike, as null. The
// pointer leads into `object` and is valid only while that stays unchanged.
const nlohmann::json* field(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// An optional field that is absent comes back as an empty string, so callers cannot tell it from
// one given as "". A required field must be present but may be empty.
Result<std::string, std::string> text_field(const nlohmann::json& options, const char* key, bool required) {
  const auto* value = field(options, key);
  if (value == nullptr) {
    if (required) return unexpected("`" + std::string(key) + "` is required");
    return std::string();
  }
  if (!value->is_string()) return unexpected("`" + std::string(key) + "` must be a string");
  return value->get<std::string>();
}

Result<bool, std::string> flag_field(const nlohmann::json& options, const char* key) {
  const auto* value = field(options, key);
  // An absent flag counts as true, so items are enabled unless the description says otherwise.
  if (value == nullptr) return true;
  if (!value->is_boolean()) return unexpected("`" + std::string(key) + "` must be a boolean");
  return value->get<bool>();
}

struct Predefined {
  PredefinedItem item;
  const char* accelerator;  // null: none
  // Copied to the node's accelerator_is_label: true for the editing items, false for Separator and
  // Quit.
  bool label_only;
};

// Serves both directions: build_menu_node looks an item up by name, and predefined_name searches
// for the name by item. A new item needs its entry here for both to work.
const std::map<std::string, Predefined, std::less<>>& predefined_items() {
  static const std::map<std::string, Predefined, std::less<>> items{
      {"Separator", {PredefinedItem::Separator, nullptr, false}},
      {"Undo", {PredefinedItem::Undo, "Ctrl+Z", true}},
      {"Redo", {PredefinedItem::Redo, "Ctrl+Shift+Z", true}},
      {"Cut", {PredefinedItem::Cut, "Ctrl+X", true}},
      {"Copy", {PredefinedItem::Copy, "Ctrl+C", true}},
      {"Paste", {PredefinedItem::Paste, "Ctrl+V", true}},
      {"SelectAll", {PredefinedItem::SelectAll, "Ctrl+A", true}},
      {"Quit", {PredefinedItem::Quit, "Ctrl+Q", false}},
  };
  return items;
}

// Compares addresses, not contents, and counts the node itself as contained. It ends because
// append_menu_items refuses links that would close a circle.
bool contains(const MenuNode& node, const MenuNode* wanted) {
  if (&node == wanted) return true;
  for (const auto& child : node.children) {
    if (contains(*child, wanted)) return true;
  }
  return false;
}

Result<std::shared_ptr<MenuNode>, std::string> item_or_reference(const nlohmann::json& entry, const MenuLookup& lookup,
                                                                 const std::function<std::string()>& next_id) {
  // An entry with both "rid" and "kind" is taken as a description, and its "rid" is ignored.
  if (entry.is_object() && entry.contains("rid") && !entry.contains("kind")) {
    if (!entry["rid"].is_number_integer()) return unexpected(std::string("`rid` must be an integer"));
    auto node = lookup(entry["rid"].get<long long>());
    if (!node) return unexpected(std::string("no menu item has this handle"));
    if (node->kind == MenuKind::Menu) return unexpected(std::string("a menu bar cannot be an item"));
    // The same node is returned, so a later change to it shows in each menu that holds it.
    return node;
  }
  return build_menu_node(entry, lookup, next_id);
}

}  // namespace

// The last part is the key and those before it are modifiers, in any order and letter case.
// "Ctrl+Shift+Z" sets ctrl and shift and gives the key "z"; "Ctrl" alone is read as a key and
// refused.
Result<Accelerator, std::string> parse_accelerator(std::string_view text) {
  auto parts = split_plus(text);
  Accelerator accelerator;
  // Written as `i + 1 <` because `size() - 1` would wrap around for an empty list.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto modifier = lower(parts[i]);
    if (modifier == "cmdorctrl" || modifier == "commandorcontrol" || modifier == "ctrl" || modifier == "control" ||
        modifier == "cmd" || modifier == "command") {
      accelerator.ctrl = true;
    } else if (modifier == "shift") {
      accelerator.shift = true;
    } else if (modifier == "alt" || modifier == "option" || modifier == "altgr") {
      accelerator.alt = true;
    } else if (modifier == "super" || modifier == "meta") {
      accelerator.super = true;
    } else {
      return unexpected("unknown modifier in accelerator " + std::string(text));
    }
  }
  auto key = parts.empty() ? std::nullopt : key_name(parts.back());
  if (!key) return unexpected("unknown key in accelerator " + std::string(text));
  accelerator.key = *key;
  return accelerator;
}

// Reads the fields common to the kinds first, then those of the kind itself. An unknown kind is
// thus reported only after its common fields have passed.
Result<std::shared_ptr<MenuNode>, std::string> build_menu_node(const nlohmann::json& description, const MenuLookup& lookup,
                                                               const std::function<std::string()>& next_id) {
  if (!description.is_object()) return unexpected(std::string("a menu item must be an object"));
  auto kind = text_field(description, "kind", true);
  if (!kind) return unexpected(std::move(kind).error());
  // Static, so that `options` can refer to it in the same way as to a member of the description,
  // without a copy.
  static const nlohmann::json no_options = nlohmann::json::object();
  // The lookup by key on a const object needs the key to exist, which the call to field has just
  // established.
  const nlohmann::json& options = field(description, "options") ? description["options"] : no_options;
  if (!options.is_object()) return unexpected(std::string("`options` must be an object"));

  auto node = std::make_shared<MenuNode>();
  auto id = text_field(options, "id", false);
  if (!id) return unexpected(std::move(id).error());
  // Every node gets an id, separators included. An empty id counts as none, and next_id is called
  // only then.
  node->id = id->empty() ? next_id() : *id;
  // Only these two kinds must have a text; a menu bar or a predefined item may go without.
  auto text = text_field(options, "text", *kind == "Submenu" || *kind == "MenuItem");
  if (!text) return unexpected(std::move(text).error());
  node->text = *text;
  auto enabled = flag_field(options, "enabled");
  if (!enabled) return unexpected(std::move(enabled).error());
  node->enabled = *enabled;

  if (*kind == "Menu" || *kind == "Submenu") {
    node->kind = *kind == "Menu" ? MenuKind::Menu : MenuKind::Submenu;
    if (const auto* items = field(options, "items")) {
      // The items go through the same checks as a later append to this menu. One bad entry deep in
      // the tree fails the whole description.
      if (auto appended = append_menu_items(*node, *items, lookup, next_id); !appended) {
        return unexpected(std::move(appended).error());
      }
    }
    return node;
  }
  if (*kind == "MenuItem") {
    node->kind = MenuKind::Item;
    auto accelerator = text_field(options, "accelerator", false);
    if (!accelerator) return unexpected(std::move(accelerator).error());
    if (!accelerator->empty()) {
      auto parsed = parse_accelerator(*accelerator);
      if (!parsed) return unexpected(std::move(parsed).error());
      node->accelerator = std::move(parsed).value();
    }
    return node;
  }
  if (*kind == "Predefined") {
    node->kind = MenuKind::Predefined;
    auto item = text_field(options, "item", true);
    if (!item) return unexpected(std::move(item).error());
    auto it = predefined_items().find(*item);
    if (it == predefined_items().end()) return unexpected("unknown predefined item " + *item);
    node->predefined = it->second.item;
    // The error case is not handled here, so each accelerator in the table must be one that
    // parse_accelerator accepts.
    if (it->second.accelerator != nullptr) node->accelerator = parse_accelerator(it->second.accelerator).value();
    node->accelerator_is_label = it->second.label_only;
    return node;
  }
  return unexpected("unknown menu item kind " + *kind);
}

namespace {

// The accelerator's text as `parse_accelerator` reads it.
std::string accelerator_text(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.ctrl) text += "Ctrl+";
  if (accelerator.shift) text += "Shift+";
  if (accelerator.alt) text += "Alt+";
  if (accelerator.super) text += "Super+";
  // Letters, digits and function keys are their own names; other keys go by
  // a name the parser knows for their keysym.
  for (const auto& [name, keysym] : named_keys()) {
    if (keysym == accelerator.key) return text + name;
  }
  return text + accelerator.key;
}

const char* predefined_name(PredefinedItem item) {
  for (const auto& [name, predefined] : predefined_items()) {
    // The pointer leads into the static table, so it stays valid after the return.
    if (predefined.item == item) return name.c_str();
  }
  return "Separator";
}

}  // namespace

// Gives the same "kind" and "options" shape that build_menu_node reads, with ids kept. Children
// are written out in full, even those that were added by handle.
nlohmann::json describe_menu_node(const MenuNode& node) {
  nlohmann::json options = nlohmann::json::object();
  options["id"] = node.id;
  if (!node.text.empty()) options["text"] = node.text;
  options["enabled"] = node.enabled;
  switch (node.kind) {
    case MenuKind::Menu:
    case MenuKind::Submenu: {
      auto items = nlohmann::json::array();
      for (const auto& child : node.children) items.push_back(describe_menu_node(*child));
      options["items"] = std::move(items);
      return {{"kind", node.kind == MenuKind::Menu ? "Menu" : "Submenu"}, {"options", std::move(options)}};
    }
    case MenuKind::Item:
      if (node.accelerator) options["accelerator"] = accelerator_text(*node.accelerator);
      return {{"kind", "MenuItem"}, {"options", std::move(options)}};
    case MenuKind::Predefined:
      // The accelerator is not written, because the item's name alone brings it back from the
      // table.
      options["item"] = predefined_name(node.predefined);
      return {{"kind", "Predefined"}, {"options", std::move(options)}};
  }
  return nullptr;
}

// Used for the items of a new menu and for additions to an existing one. The order of the entries
// is kept, and they go after the children already there.
Result<void, std::string> append_menu_items(MenuNode& parent, const nlohmann::json& items, const MenuLookup& lookup,
                                            const std::function<std::string()>& next_id) {
  if (parent.kind != MenuKind::Menu && parent.kind != MenuKind::Submenu) {
    return unexpected(std::string("only a menu or a submenu has items"));
  }
  if (!items.is_array()) return unexpected(std::string("`items` must be a list"));
  std::vector<std::shared_ptr<MenuNode>> built;
  for (const auto& entry : items) {
    auto node = item_or_reference(entry, lookup, next_id);
    if (!node) return unexpected(std::move(node).error());
    // If B already holds A, adding B to A is refused here. Such a circle would make contains and
    // describe_menu_node recurse without end, and shared nodes that hold each other would never be
    // freed.
    if (contains(**node, &parent)) return unexpected(std::string("a menu cannot hold itself"));
    built.push_back(std::move(node).value());
  }
  // All or nothing: a refused entry leaves the menu as it was.
  parent.children.insert(parent.children.end(), built.begin(), built.end());
  return {};
}

}  // namespace ombrail
