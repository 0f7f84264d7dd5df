/*
 * Filters a right-click menu: `kept` judges an item by the place alone, then `kept_menu_items`
 * thins the separators according to what was kept before them. The result holds positions in the
 * caller's list, not items.
 */
#include "lib/context_menu.h"

namespace ombrail {

namespace {

// Without a `default`, the compiler can warn about a new `MenuItem` that has no case.
bool kept(MenuItem item, MenuPlace place) {
  switch (item) {
    case MenuItem::copy:
      return place.editable || place.selection;
    case MenuItem::cut:
    case MenuItem::paste:
    case MenuItem::paste_plain:
    case MenuItem::remove:
    case MenuItem::select_all:
    case MenuItem::spelling_guess:
    case MenuItem::no_guesses:
    case MenuItem::ignore_spelling:
    case MenuItem::learn_spelling:
    case MenuItem::ignore_grammar:
      return place.editable;
    case MenuItem::inspect:
      return place.developer_tools;
    case MenuItem::separator:
      return true;
    case MenuItem::other:
      return false;
  }
  return false;
}

}  // namespace

std::vector<std::size_t> kept_menu_items(const std::vector<MenuItem>& items, MenuPlace place) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!kept(items[i], place)) continue;
    bool separator = items[i] == MenuItem::separator;
    // Compared with the last kept item, not the previous one in `items`. In an editable place,
    // separator, cut, other, separator, separator, copy, separator gives 1, 3, 5: position 0 has
    // nothing before it, 4 follows a kept separator, and 6 is removed after the loop.
    if (separator && (positions.empty() || items[positions.back()] == MenuItem::separator)) continue;
    positions.push_back(i);
  }
  // One removal is enough, as the loop never keeps two separators in a row.
  if (!positions.empty() && items[positions.back()] == MenuItem::separator) positions.pop_back();
  return positions;
}

std::string_view menu_item_name(MenuItem item) {
  switch (item) {
    case MenuItem::cut: return "cut";
    case MenuItem::copy: return "copy";
    case MenuItem::paste: return "paste";
    case MenuItem::paste_plain: return "paste-plain";
    case MenuItem::remove: return "delete";
    case MenuItem::select_all: return "select-all";
    case MenuItem::spelling_guess: return "spelling-guess";
    case MenuItem::no_guesses: return "no-guesses";
    case MenuItem::ignore_spelling: return "ignore-spelling";
    case MenuItem::learn_spelling: return "learn-spelling";
    case MenuItem::ignore_grammar: return "ignore-grammar";
    case MenuItem::inspect: return "inspect";
    case MenuItem::separator: return "-";
    case MenuItem::other: return "other";
  }
  return "other";
}

}  // namespace ombrail
