// What the web view's right-click menu keeps. A writing program shows no
// browser navigation (back, forward, reload, open in a new window): in text
// being edited, the editing items and the spelling suggestions; on selected
// text elsewhere, copy; anywhere else, no menu at all. The page's own menus
// (where it gives one) are the page's, and never reach here.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ombrail {

enum class MenuItem {
  cut,
  copy,
  paste,
  paste_plain,
  remove,  // delete the selection
  select_all,
  spelling_guess,
  no_guesses,
  ignore_spelling,
  learn_spelling,
  ignore_grammar,
  inspect,  // the web inspector, in development builds only
  separator,
  other,    // everything else the engine offers: navigation, links, images, media
};

struct MenuPlace {
  bool editable = false;
  bool selection = false;
  bool developer_tools = false;
};

// The positions of `items` the menu keeps, in order, with no separator at
// either end or beside another one. Empty: no menu is shown.
std::vector<std::size_t> kept_menu_items(const std::vector<MenuItem>& items, MenuPlace place);

// The item's name in the test program's report.
std::string_view menu_item_name(MenuItem item);

}  // namespace ombrail
