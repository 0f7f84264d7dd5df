// Loaded by the web view into the process that runs the page: gives the
// program's own page one function, `__OMBRAIL_FRAME__(frame, resolve,
// reject)`, that carries a call frame (commands/call_frame.h) to the program
// and its answer frame back, each in a sealed memory file
// (common/sealed_memory.h). The web view's own channels carry such bytes at
// about 55 MB a second; this copies them once on each side.
//
// The program answers only its own page in its own view, and takes only a
// sealed file; here the function is given only to the top frame of a
// document of the program's origin, which the program hands over when it
// loads this module.
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <memory>
#include <string>

#include "commands/call_frame.h"
#include "common/gobject_ptr.h"
#include "common/sealed_memory.h"
#include "web_process/page_channel_names.h"

namespace {

using ombrail::FileDescriptor;
using ombrail::GObjectPtr;

std::string own_origin;

struct Pending {
  GObjectPtr<JSCValue> resolve;
  GObjectPtr<JSCValue> reject;
};

void settle(JSCValue* callback, JSCValue* value) {
  GObjectPtr<JSCValue> ignored(jsc_value_function_call(callback, JSC_TYPE_VALUE, value, G_TYPE_NONE));
}

void refuse(JSCValue* reject, const std::string& why) {
  GObjectPtr<JSCValue> text(jsc_value_new_string(jsc_value_get_context(reject), why.c_str()));
  settle(reject, text.get());
}

// The answer's bytes in a new ArrayBuffer of the page: the web view's script
// engine only takes buffers it allocated itself.
GObjectPtr<JSCValue> answer_buffer(JSCContext* context, int fd, std::string& why) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_size < 0 || static_cast<std::size_t>(status.st_size) > ombrail::MAX_CALL_FRAME) {
    why = "unreadable answer";
    return nullptr;
  }
  GObjectPtr<JSCValue> constructor(jsc_context_get_value(context, "ArrayBuffer"));
  GObjectPtr<JSCValue> buffer(
      jsc_value_constructor_call(constructor.get(), G_TYPE_DOUBLE, static_cast<double>(status.st_size), G_TYPE_NONE));
  if (!buffer || !jsc_value_is_array_buffer(buffer.get())) {
    why = "no room for the answer";
    return nullptr;
  }
  gsize size = 0;
  auto* data = static_cast<char*>(jsc_value_array_buffer_get_data(buffer.get(), &size));
  for (gsize done = 0; done < size;) {
    ssize_t got = pread(fd, data + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      why = "unreadable answer";
      return nullptr;
    }
    done += static_cast<gsize>(got);
  }
  return buffer;
}

void on_answer(GObject* page, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* raw = nullptr;
  GObjectPtr<WebKitUserMessage> answer(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &raw));
  if (!answer) {
    refuse(pending->reject.get(), raw != nullptr ? raw->message : "no answer");
    if (raw != nullptr) g_error_free(raw);
    return;
  }
  const char* name = webkit_user_message_get_name(answer.get());
  GUnixFDList* files = webkit_user_message_get_fd_list(answer.get());
  if (std::string(name) != ombrail::PAGE_ANSWER || files == nullptr || g_unix_fd_list_get_length(files) != 1) {
    GVariant* why = webkit_user_message_get_parameters(answer.get());
    refuse(pending->reject.get(), why != nullptr && g_variant_is_of_type(why, G_VARIANT_TYPE_STRING)
                                      ? g_variant_get_string(why, nullptr)
                                      : "no answer");
    return;
  }
  FileDescriptor fd(g_unix_fd_list_get(files, 0, nullptr));
  std::string why;
  auto buffer = answer_buffer(jsc_value_get_context(pending->resolve.get()), fd.get(), why);
  if (!buffer) {
    refuse(pending->reject.get(), why);
    return;
  }
  settle(pending->resolve.get(), buffer.get());
}

void send_frame(JSCValue* frame, JSCValue* resolve, JSCValue* reject, gpointer page) {
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  if (!jsc_value_is_typed_array(frame) || jsc_value_typed_array_get_type(frame) != JSC_TYPED_ARRAY_UINT8) {
    refuse(reject, "a call frame is a Uint8Array");
    return;
  }
  gsize length = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(frame, &length));
  const std::span<const std::uint8_t> frame_bytes(bytes, length);
  auto file = ombrail::sealed_memory_file({&frame_bytes, 1});
  if (!file) {
    refuse(reject, file.error());
    return;
  }
  GObjectPtr<GUnixFDList> files(g_unix_fd_list_new());
  if (g_unix_fd_list_append(files.get(), file->get(), nullptr) < 0) {
    refuse(reject, "call not sent");
    return;
  }
  WebKitUserMessage* message =
      webkit_user_message_new_with_fd_list(ombrail::PAGE_CALL, g_variant_new_handle(0), files.get());
  auto* pending = new Pending{GObjectPtr<JSCValue>(JSC_VALUE(g_object_ref(resolve))),
                              GObjectPtr<JSCValue>(JSC_VALUE(g_object_ref(reject)))};
  webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), message, nullptr, on_answer, pending);
}

bool is_own_document(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  if (uri == nullptr || own_origin.empty()) return false;
  std::string address(uri);
  return address.starts_with(own_origin) &&
         (address.size() == own_origin.size() || address[own_origin.size()] == '/');
}

void on_window_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !is_own_document(frame)) return;
  GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  GObjectPtr<JSCValue> function(jsc_value_new_function(context.get(), ombrail::PAGE_FRAME_FUNCTION,
                                                      G_CALLBACK(send_frame), page, nullptr, G_TYPE_NONE, 3,
                                                      JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  jsc_context_set_value(context.get(), ombrail::PAGE_FRAME_FUNCTION, function.get());
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                                 const GVariant* data) {
  auto* origin = const_cast<GVariant*>(data);
  if (origin == nullptr || !g_variant_is_of_type(origin, G_VARIANT_TYPE_STRING)) return;
  own_origin = g_variant_get_string(origin, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_cleared), nullptr);
}
