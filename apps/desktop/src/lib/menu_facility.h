// The menu facility of the page: "plugin:menu|new" builds a menu, submenu,
// item or predefined item and answers its handle, "plugin:menu|append" adds
// items to a menu or submenu, "plugin:menu|set_as_app_menu" shows a menu as
// the window's menu bar. Choosing an item sends the event "menu" with its id.
// The bar last shown is kept in `kept_bar` (none when empty) and shown again
// from the next start on, before the page has sent its own: the page's first
// frame then never moves down when the bar arrives.
#pragma once

#include <filesystem>

#include "lib/bridge.h"
#include "lib/resource_table.h"
#include "lib/shell_host.h"

namespace ombrail {

inline constexpr std::string_view MENU_EVENT = "menu";

void add_menu_facility(Bridge& bridge, ShellHost& host, ResourceTable& resources,
                       const std::filesystem::path& kept_bar = {});

}  // namespace ombrail
