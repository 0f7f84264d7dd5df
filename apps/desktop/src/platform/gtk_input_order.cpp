#include "platform/gtk_input_order.h"

#include <memory>
#include <string>
#include <string_view>

#include "platform/page_scripts.h"

namespace ombrail::platform {

namespace {

// A key no keyboard has: the marker that follows the writer's keys.
constexpr guint MARKER_KEY = GDK_KEY_F24;

// A page that never answers the marker (stuck in a script) holds a click no
// longer than this; a busy machine has kept a page many seconds behind the keys.
constexpr guint OVERDUE_MS = 30'000;

}  // namespace

InputOrder::InputOrder(WebKitWebView* view, WebKitUserContentManager* content, std::function<bool()> own_page)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))),
      own_page_(std::move(own_page)) {
  webkit_user_content_manager_register_script_message_handler(content, KEYS_HANDLER);
  g_signal_connect(content, (std::string("script-message-received::") + KEYS_HANDLER).c_str(),
                   G_CALLBACK(&InputOrder::on_reached), this);
  // Connected before WebKit's own handlers, which run last.
  g_signal_connect(view_, "key-press-event", G_CALLBACK(&InputOrder::on_key), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&InputOrder::on_button), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(&InputOrder::on_button), this);
}

// The page may still speak while the window goes (a blur as it closes):
// nothing reaches this object once it is gone.
InputOrder::~InputOrder() {
  if (overdue_ != 0) g_source_remove(overdue_);
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(content_);
  g_object_unref(view_);
}

void InputOrder::after_keys(std::function<void()> task) {
  if (in_order()) {
    task();
    return;
  }
  if (keys_sent_) send_marker();
  held_.push_back({markers_, std::move(task)});
}

void InputOrder::page_replaced() {
  keys_sent_ = false;
  away_ = false;
  reached_ = markers_;
  run_reached();
}

gboolean InputOrder::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* order = static_cast<InputOrder*>(self);
  if (event->keyval != MARKER_KEY) order->keys_sent_ = true;
  return FALSE;
}

gboolean InputOrder::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* order = static_cast<InputOrder*>(self);
  if (order->replaying_ || order->in_order()) return FALSE;
  GdkEvent* copy = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  order->after_keys([order, copy] {
    order->replaying_ = true;
    gtk_main_do_event(copy);
    order->replaying_ = false;
    gdk_event_free(copy);
  });
  return TRUE;
}

void InputOrder::send_marker() {
  keys_sent_ = false;
  markers_ += 1;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_));
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* marker = gdk_event_new(type);
    marker->key.window = window != nullptr ? GDK_WINDOW(g_object_ref(window)) : nullptr;
    marker->key.send_event = TRUE;
    marker->key.time = GDK_CURRENT_TIME;
    marker->key.keyval = MARKER_KEY;
    if (GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default()); seat != nullptr) {
      gdk_event_set_device(marker, gdk_seat_get_keyboard(seat));
    }
    gtk_widget_event(GTK_WIDGET(view_), marker);
    gdk_event_free(marker);
  }
  if (overdue_ != 0) g_source_remove(overdue_);
  overdue_ = g_timeout_add(OVERDUE_MS, &InputOrder::on_overdue, this);
}

void InputOrder::on_reached(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* order = static_cast<InputOrder*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::unique_ptr<char, decltype(&g_free)> text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr, &g_free);
  std::string_view said = text ? text.get() : "";
  if (said == "away" || said == "here") {
    order->away_ = said == "away";
    // A marker sent into a frame never comes back: what waited for it goes.
    if (order->away_) order->reached_ = order->markers_;
  } else if (said == "marker" && order->reached_ < order->markers_) {
    order->reached_ += 1;
  }
  order->run_reached();
}

gboolean InputOrder::on_overdue(gpointer self) {
  auto* order = static_cast<InputOrder*>(self);
  order->overdue_ = 0;
  order->reached_ = order->markers_;
  order->run_reached();
  return G_SOURCE_REMOVE;
}

// Markers come back in the order they were sent: each one releases what was
// held behind it, in the order it came.
void InputOrder::run_reached() {
  if (reached_ == markers_ && overdue_ != 0) {
    g_source_remove(overdue_);
    overdue_ = 0;
  }
  while (!held_.empty() && held_.front().marker <= reached_) {
    auto task = std::move(held_.front().task);
    held_.pop_front();
    task();
  }
}

}  // namespace ombrail::platform
