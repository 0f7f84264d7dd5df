#include "lib/context_menu.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrail {
namespace {

using enum MenuItem;

// The names of the items kept, as the report prints them.
std::string shown(const std::vector<MenuItem>& items, MenuPlace place) {
  std::string text;
  for (auto i : kept_menu_items(items, place)) text += std::string(text.empty() ? "" : " ") + std::string(menu_item_name(items[i]));
  return text;
}

// What the engine offers in each place (navigation items included).
const std::vector<MenuItem> IN_TEXT = {spelling_guess, spelling_guess, separator, ignore_spelling, learn_spelling, separator,
                                       cut, copy, paste, remove, separator, select_all, separator, other, other, separator, inspect};
const std::vector<MenuItem> ON_PAGE = {other, other, other, separator, other, separator, inspect};
const std::vector<MenuItem> ON_SELECTION = {copy, separator, other, separator, other};

TEST(ContextMenu, TextBeingEditedKeepsEditingAndSpelling) {
  EXPECT_EQ(shown(IN_TEXT, {.editable = true}),
            "spelling-guess spelling-guess - ignore-spelling learn-spelling - cut copy paste delete - select-all");
  EXPECT_EQ(shown(IN_TEXT, {.editable = true, .developer_tools = true}),
            "spelling-guess spelling-guess - ignore-spelling learn-spelling - cut copy paste delete - select-all - inspect");
}

TEST(ContextMenu, ElsewhereNoBrowserItems) {
  // Back, Forward, Stop, Reload: no menu at all.
  EXPECT_TRUE(kept_menu_items(ON_PAGE, {}).empty());
  EXPECT_EQ(shown(ON_PAGE, {.developer_tools = true}), "inspect");
  EXPECT_EQ(shown(ON_SELECTION, {.selection = true}), "copy");
  // Editing items offered outside editable text are not kept.
  EXPECT_TRUE(kept_menu_items({cut, paste, separator, select_all}, {}).empty());
}

}  // namespace
}  // namespace ombrail
