// The window's menu bar above the web view, built from the page's
// description, and the key dispatch that lets the page see every key first:
// a menu accelerator acts only on a key the page left unhandled, so the
// page's own shortcuts (the palette's Ctrl+K, the editor's undo) stay its own.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "menu/menu_model.h"

namespace ombrail::platform {

class MenuBarView {
 public:
  // `box` holds the web view; the bar goes above it, its place kept from the start.
  MenuBarView(GtkWindow* window, GtkBox* box, WebKitWebView* view);
  ~MenuBarView();
  MenuBarView(const MenuBarView&) = delete;
  MenuBarView& operator=(const MenuBarView&) = delete;

  // Replaces the bar shown by one built from `menu`.
  void show(const MenuNode& menu, std::function<void(const std::string& id)> activated);

 private:
  GtkWidget* build_item(const MenuNode& node);
  void fill(GtkMenuShell* shell, const MenuNode& node);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);

  GtkWindow* window_;
  GtkBox* box_;
  WebKitWebView* view_;
  GtkAccelGroup* accelerators_;  // our reference
  GtkWidget* bar_;
  std::function<void(const std::string&)> activated_;
};

}  // namespace ombrail::platform
