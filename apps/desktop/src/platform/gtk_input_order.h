// Keeps the writer's input in the order it was given. WebKit hands the page
// one key at a time and waits for each, while pointer events go on their own
// queue: a click right after fast typing could reach a busy page before the
// last keys and move the caret, the scene or the page away from the text they
// were typed for. After keys, a click (or a close) is held until the page has
// seen every key sent before it: a marker key sent behind them comes back as
// a message once the page receives it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>

namespace ombrail::platform {

class InputOrder {
 public:
  // `own_page` tells whether the view shows one of the program's own pages,
  // the only ones that answer the marker.
  InputOrder(WebKitWebView* view, WebKitUserContentManager* content, std::function<bool()> own_page);
  ~InputOrder();
  InputOrder(const InputOrder&) = delete;
  InputOrder& operator=(const InputOrder&) = delete;

  // Runs `task` once the page has received every key given to the view so
  // far: at once when none is on its way.
  void after_keys(std::function<void()> task);
  // A new document: whatever the old one had not received is gone with it.
  void page_replaced();

 private:
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  static void on_reached(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean on_overdue(gpointer self);

  struct Held {
    unsigned long marker;  // the marker sent after the last key before it
    std::function<void()> task;
  };

  bool in_order() const { return held_.empty() && reached_ == markers_ && (!keys_sent_ || away_ || !own_page_()); }
  void send_marker();
  void run_reached();

  WebKitWebView* view_;  // both referenced until the end, so their handlers can be taken off
  WebKitUserContentManager* content_;
  std::function<bool()> own_page_;
  bool keys_sent_ = false;  // a key went to the page since the last marker
  bool replaying_ = false;  // a held event goes through again
  bool away_ = false;       // the keyboard is in a frame, whose keys the page never sees
  unsigned long markers_ = 0;
  unsigned long reached_ = 0;
  guint overdue_ = 0;
  std::deque<Held> held_;
};

}  // namespace ombrail::platform
