#include "platform/gtk_menu_bar.h"

namespace ombrail::platform {

namespace {

GdkModifierType modifiers_of(const Accelerator& accelerator) {
  int mask = 0;
  if (accelerator.ctrl) mask |= GDK_CONTROL_MASK;
  if (accelerator.shift) mask |= GDK_SHIFT_MASK;
  if (accelerator.alt) mask |= GDK_MOD1_MASK;
  if (accelerator.super) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

// The label of a predefined item without a text of its own: the toolkit's
// translation of the usual words, with their mnemonic.
const char* default_label(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::Undo: return g_dpgettext2("gtk30", "Stock label", "_Undo");
    case PredefinedItem::Redo: return g_dpgettext2("gtk30", "Stock label", "_Redo");
    case PredefinedItem::Cut: return g_dpgettext2("gtk30", "Stock label", "Cu_t");
    case PredefinedItem::Copy: return g_dpgettext2("gtk30", "Stock label", "_Copy");
    case PredefinedItem::Paste: return g_dpgettext2("gtk30", "Stock label", "_Paste");
    case PredefinedItem::SelectAll: return g_dpgettext2("gtk30", "Stock label", "Select _All");
    case PredefinedItem::Quit: return g_dpgettext2("gtk30", "Stock label", "_Quit");
    case PredefinedItem::Separator: return "";
  }
  return "";
}

const char* editing_command(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case PredefinedItem::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    case PredefinedItem::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case PredefinedItem::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case PredefinedItem::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case PredefinedItem::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default: return nullptr;
  }
}

// Connects `action` to an item's activation; the action lives as long as the item.
void on_activate(GtkWidget* item, std::function<void()> action) {
  g_signal_connect_data(
      item, "activate",
      G_CALLBACK(+[](GtkMenuItem*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
      new std::function<void()>(std::move(action)),
      [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
}

}  // namespace

MenuBarView::MenuBarView(GtkWindow* window, GtkBox* box, WebKitWebView* view)
    : window_(window), box_(box), view_(view), accelerators_(gtk_accel_group_new()) {
  gtk_window_add_accel_group(window_, accelerators_);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&MenuBarView::on_key_press), this);
  // The bar's place is kept from the start, as high as a bar with one item:
  // the page's bar, arriving once the page's code has run, then resizes
  // nothing. The page is drawn at its final size from its first frame, and
  // the window does not wait on a busy page to draw it again.
  bar_ = gtk_menu_bar_new();
  gtk_box_pack_start(box_, bar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(box_, bar_, 0);
  GtkWidget* probe = gtk_menu_item_new_with_label("M");
  gtk_menu_shell_append(GTK_MENU_SHELL(bar_), probe);
  // A hidden widget asks for no room: both are shown to be measured.
  gtk_widget_show(probe);
  gtk_widget_show(bar_);
  gint height = 0;
  gtk_widget_get_preferred_height(bar_, nullptr, &height);
  gtk_widget_destroy(probe);
  gtk_widget_set_size_request(bar_, -1, height);
}

MenuBarView::~MenuBarView() { g_object_unref(accelerators_); }

void MenuBarView::show(const MenuNode& menu, std::function<void(const std::string&)> activated) {
  activated_ = std::move(activated);
  gtk_container_foreach(GTK_CONTAINER(bar_), [](GtkWidget* item, gpointer) { gtk_widget_destroy(item); }, nullptr);
  fill(GTK_MENU_SHELL(bar_), menu);
  gtk_widget_show_all(bar_);
}

void MenuBarView::fill(GtkMenuShell* shell, const MenuNode& node) {
  for (const auto& child : node.children) gtk_menu_shell_append(shell, build_item(*child));
}

GtkWidget* MenuBarView::build_item(const MenuNode& node) {
  if (node.kind == MenuKind::Predefined && node.predefined == PredefinedItem::Separator) {
    return gtk_separator_menu_item_new();
  }
  GtkWidget* item = node.kind == MenuKind::Predefined && node.text.empty()
                        ? gtk_menu_item_new_with_mnemonic(default_label(node.predefined))
                        : gtk_menu_item_new_with_label(node.text.c_str());  // no mnemonic from the page's text
  gtk_widget_set_sensitive(item, node.enabled);

  if (node.accelerator) {
    guint key = gdk_keyval_from_name(node.accelerator->key.c_str());
    GdkModifierType modifiers = modifiers_of(*node.accelerator);
    if (key != GDK_KEY_VoidSymbol && key != 0) {
      if (node.accelerator_is_label) {
        if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); GTK_IS_ACCEL_LABEL(label)) {
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
        }
      } else {
        gtk_widget_add_accelerator(item, "activate", accelerators_, key, modifiers, GTK_ACCEL_VISIBLE);
      }
    }
  }

  switch (node.kind) {
    case MenuKind::Menu:
    case MenuKind::Submenu: {
      GtkWidget* submenu = gtk_menu_new();
      fill(GTK_MENU_SHELL(submenu), node);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
      break;
    }
    case MenuKind::Item:
      on_activate(item, [this, id = node.id] {
        if (activated_) activated_(id);
      });
      break;
    case MenuKind::Predefined:
      if (node.predefined == PredefinedItem::Quit) {
        // As the window's close button: the page may finish its writes first.
        on_activate(item, [this] { gtk_window_close(window_); });
      } else if (const char* command = editing_command(node.predefined)) {
        on_activate(item, [this, command] { webkit_web_view_execute_editing_command(view_, command); });
      }
      break;
  }
  return item;
}

// The window's own handler runs accelerators before the focused widget sees
// the key. Here the focused widget (the web view) goes first; the web view
// answers at once and, when the page leaves the key unhandled, sends it again,
// and only then do the menu's accelerators get it.
gboolean MenuBarView::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self) {
  auto* view = static_cast<MenuBarView*>(self);
  GtkWindow* window = GTK_WINDOW(widget);
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  // F10 opens the menu bar, as in other programs.
  guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (event->keyval == GDK_KEY_F10 && modifiers == 0) {
    gtk_menu_shell_select_first(GTK_MENU_SHELL(view->bar_), FALSE);
    return TRUE;
  }
  return TRUE;
}

}  // namespace ombrail::platform
