// The web view's right-click menu, trimmed to what a writing program offers
// (lib/context_menu.h decides what stays).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace ombrail::platform {

struct ContextMenuOptions {
  bool developer_tools = false;
  // Test builds: told the names of the items shown ("" when no menu shows).
  std::function<void(const std::string& items)> report;
};

// Connects to the view's "context-menu" signal; the options live as long as the view.
void trim_context_menu(WebKitWebView* view, const ContextMenuOptions* options);

}  // namespace ombrail::platform
