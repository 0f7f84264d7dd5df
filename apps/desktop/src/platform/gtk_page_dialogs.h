// The native side of the dialogs' page script: alert and confirm shown as
// modal message dialogs over the window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace ombrail::platform {

class PageDialogs {
 public:
  // `own_page` tells whether the view shows one of the program's own pages.
  PageDialogs(WebKitUserContentManager* content, std::function<bool()> own_page, DialogAnswerHook answer_hook);
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;

  // The window the dialogs belong to; null once it is gone.
  void set_parent(GtkWindow* parent) { parent_ = parent; }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);

  std::function<bool()> own_page_;
  DialogAnswerHook answer_hook_;
  GtkWindow* parent_ = nullptr;
};

}  // namespace ombrail::platform
