/*
 * Trims the web view's context menu in place just before it shows. trim_context_menu connects the
 * handler; at each right click the handler translates WebKit's items into the toolkit-free
 * MenuItem kinds, asks kept_menu_items which positions stay, and removes the others from the menu.
 * The options pointer travels as the signal's data and is read anew at each click, so a change to
 * the options counts from the next menu on.
 */
#include "platform/gtk_context_menu.h"

#include <vector>

#include "lib/context_menu.h"

namespace ombrail::platform {

namespace {

// Gives the kind that the keeping rules work with. Several items may share one kind, as spelling
// guesses do, which is why the handler tells items apart by position and not by kind.
MenuItem item_of(WebKitContextMenuItem* item) {
  // Asked first because a separator has no stock action of its own and would otherwise end up as
  // other.
  if (webkit_context_menu_item_is_separator(item)) return MenuItem::separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return MenuItem::cut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return MenuItem::copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return MenuItem::paste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT: return MenuItem::paste_plain;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE: return MenuItem::remove;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return MenuItem::select_all;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS: return MenuItem::spelling_guess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND: return MenuItem::no_guesses;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING: return MenuItem::ignore_spelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING: return MenuItem::learn_spelling;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return MenuItem::ignore_grammar;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return MenuItem::inspect;
    default: return MenuItem::other;
  }
}

// The return value answers the signal: TRUE stops WebKit from showing the menu, FALSE lets it show
// with the items left in it.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer data) {
  const auto* options = static_cast<const ContextMenuOptions*>(data);
  // A set of bits, not a single value: selected text inside a field sets both the editable and the
  // selection bit.
  auto context = webkit_hit_test_result_get_context(hit);
  MenuPlace place{
      .editable = (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE) != 0,
      .selection = (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION) != 0,
      .developer_tools = options->developer_tools,
  };
  // The pointers are copied out before anything is removed, since webkit_context_menu_remove
  // changes the very list this loop walks.
  std::vector<WebKitContextMenuItem*> items;
  for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(entry->data));
  }
  // Runs parallel to items: kinds[i] describes items[i], so a position from kept_menu_items fits
  // both.
  std::vector<MenuItem> kinds;
  for (auto* item : items) kinds.push_back(item_of(item));
  auto kept = kept_menu_items(kinds, place);
  std::string report;
  // Removed from the end so that the kept positions stay valid.
  for (std::size_t i = items.size(); i-- > 0;) {
    bool keep = false;
    // With nothing kept, keep stays false for each item and the whole menu is emptied.
    for (auto position : kept) keep = keep || position == i;
    if (!keep) webkit_context_menu_remove(menu, items[i]);
  }
  // Built from kinds, which the removals leave untouched, in the order kept_menu_items gave, with
  // one space between names.
  for (auto position : kept) report += std::string(report.empty() ? "" : " ") + std::string(menu_item_name(kinds[position]));
  // An empty std::function must not be called, so the report is skipped when none was set.
  if (options->report) options->report(report);
  // Nothing left: no menu at all rather than an empty one.
  return kept.empty() ? TRUE : FALSE;
}

}  // namespace

// Only the pointer is stored, with no copy and no ownership taken. The const_cast is there because
// signal data is a plain gpointer; the handler casts it back to const and only reads.
void trim_context_menu(WebKitWebView* view, const ContextMenuOptions* options) {
  g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), const_cast<ContextMenuOptions*>(options));
}

}  // namespace ombrail::platform
