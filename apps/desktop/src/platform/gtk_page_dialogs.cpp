/*
 * Shows the page's alert and confirm requests as GTK message dialogs and answers each with a
 * boolean. A message is checked and parsed, then shown without a nested main loop, so the handler
 * returns while the dialog is still open. From then on the pending reply belongs to the dialog's
 * response handler: a response answers it, and the release of that handler with the dialog deletes
 * it, which answers false if nothing else did.
 */
#include "platform/gtk_page_dialogs.h"

#include "lib/page_dialog.h"
#include "platform/page_scripts.h"

namespace ombrail::platform {

namespace {

// The page's promise, answered once: a dialog closed any way answers it.
class DialogReply {
 public:
  DialogReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~DialogReply() {
    if (reply_ != nullptr) answer(false);
    g_object_unref(context_);
  }
  DialogReply(const DialogReply&) = delete;
  DialogReply& operator=(const DialogReply&) = delete;

  // The first answer drops the reply and nulls it, so a later call, or the destructor after a
  // button, does nothing.
  void answer(bool value) {
    if (reply_ == nullptr) return;
    JSCValue* result = jsc_value_new_boolean(context_, value);
    webkit_script_message_reply_return_value(reply_, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
  }
  void refuse(const char* reason) {
    if (reply_ == nullptr) return;
    webkit_script_message_reply_return_error_message(reply_, reason);
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace

PageDialogs::PageDialogs(WebKitUserContentManager* content, std::function<bool()> own_page, DialogAnswerHook answer_hook)
    : own_page_(std::move(own_page)), answer_hook_(std::move(answer_hook)) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, DIALOG_HANDLER, nullptr);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + DIALOG_HANDLER).c_str(),
                   G_CALLBACK(&PageDialogs::on_message), this);
}

gboolean PageDialogs::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  auto* dialogs = static_cast<PageDialogs*>(self);
  auto* pending = new DialogReply(reply, jsc_value_get_context(value));
  // Before a dialog exists nothing else owns `pending`, so each early return refuses and deletes
  // it by hand.
  if (!dialogs->own_page_() || dialogs->parent_ == nullptr || !jsc_value_is_string(value)) {
    pending->refuse("dialog refused");
    delete pending;
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  auto request = parse_page_dialog(text);
  g_free(text);
  if (!request) {
    pending->refuse(request.error().c_str());
    delete pending;
    return TRUE;
  }
  bool confirm = request->kind == PageDialogRequest::Kind::Confirm;
  // The text goes through "%s", so a percent sign in the page's message is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(dialogs->parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                             confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                             request->message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(dialogs->parent_));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* shown, gint response, gpointer data) {
        // Only OK gives true; Cancel, Escape and the close button arrive as other response codes
        // and give false.
        static_cast<DialogReply*>(data)->answer(response == GTK_RESPONSE_OK);
        gtk_widget_destroy(GTK_WIDGET(shown));
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<DialogReply*>(data); }, GConnectFlags(0));
  gtk_widget_show(dialog);
  if (dialogs->answer_hook_) {
    // The hook's answer takes the same path as a click, so it also closes the dialog.
    bool answer = dialogs->answer_hook_(confirm ? "confirm" : "alert", request->message);
    gtk_dialog_response(GTK_DIALOG(dialog), answer ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
  }
  return TRUE;
}

}  // namespace ombrail::platform
