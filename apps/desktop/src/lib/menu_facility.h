// The menu facility of the page: "plugin:menu|new" builds a menu, submenu,
// item or predefined item and answers its handle, "plugin:menu|append" adds
// items to a menu or submenu, "plugin:menu|set_as_app_menu" shows a menu as
// the window's menu bar. Choosing an item sends the event "menu" with its id.
#pragma once

#include "lib/bridge.h"
#include "lib/resource_table.h"
#include "lib/shell_host.h"

namespace ombrail {

inline constexpr std::string_view MENU_EVENT = "menu";

void add_menu_facility(Bridge& bridge, ShellHost& host, ResourceTable& resources);

}  // namespace ombrail
