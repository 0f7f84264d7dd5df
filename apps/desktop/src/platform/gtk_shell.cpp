/*
 * Runs the program's one window on GTK and WebKitGTK: the main loop, a web view with its own asset
 * scheme, and the calls between page and program. Calls arrive as JSON text or as a sealed memory
 * file, go to the window plan's callbacks with the caller's label and origin, and are answered
 * through a shared pending object that rejects the call if it dies unanswered. The signal handlers
 * are static functions that receive the shell as user data. Closing the window, a restart and a
 * failed start each end the main loop, and only then does run return.
 */
#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <unistd.h>

#include <iostream>

#include "commands/call_frame.h"
#include "common/gobject_ptr.h"
#include "common/replace_file.h"
#include "common/sealed_memory.h"
#include "lib/bridge.h"
#include "lib/navigation.h"
#include "lib/preferred_languages.h"
#include "lib/script_engine.h"
#include "lib/window_state.h"
#include "platform/bootstrap_script.h"
#include "platform/gtk_context_menu.h"
#include "platform/gtk_input_order.h"
#include "platform/gtk_menu_bar.h"
#include "platform/gtk_page_dialogs.h"
#include "platform/page_scripts.h"
#include "platform/shell.h"
#include "web_process/page_channel_names.h"

// The icons' resource bundle (packaging/icons, compiled in at build time).
extern "C" void ombrail_icons_register_resource(void);

namespace ombrail::platform {

namespace {

struct GErrorDeleter {
  // unique_ptr skips its deleter for null, so a GErrorPtr may wrap the untouched error of a call
  // that succeeded; g_error_free itself does not take null.
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// The same name is spelled out after the "::" of the signal connected in open_window; the two must
// change together, or the page's calls reach no handler.
constexpr const char* MESSAGE_HANDLER = "ombrail";

// A GPU the page could be composited on: Mesa's render nodes, which WebKit
// draws through even under an X server without GL of its own.
bool has_gpu() {
  std::error_code error;
  // With an error code, opening a missing /dev/dri gives an end iterator instead of throwing, so
  // the loop is skipped and the answer is false. An entry such as renderD128 counts, card0 does
  // not.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

// A call of the page waiting for its answer; a call dropped without one is
// rejected rather than left hanging.
class PendingReply {
 public:
  // Both get a reference of their own because the answer may come long after the signal handler
  // that received them has returned.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    if (reply_ != nullptr) {
      webkit_script_message_reply_return_error_message(reply_, "no answer");
      webkit_script_message_reply_unref(reply_);
    }
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // The envelope reaches the page as a JavaScript string, not as a parsed object. The first answer
  // wins: it nulls reply_, which also keeps the destructor from rejecting the call.
  void answer(const std::string& envelope) {
    if (reply_ == nullptr) return;
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), envelope.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

// A call by the page's channel module (web_process/page_channel.cpp) waiting
// for its answer; one dropped without it fails rather than hangs.
class PendingChannelCall {
 public:
  explicit PendingChannelCall(WebKitUserMessage* message)
      : message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {}
  ~PendingChannelCall() {
    if (message_ != nullptr) fail(message_.get(), "no answer");
  }
  PendingChannelCall(const PendingChannelCall&) = delete;
  PendingChannelCall& operator=(const PendingChannelCall&) = delete;

  // The answer travels as a descriptor to a sealed memory file rather than as bytes inside the
  // message. The list duplicates the descriptor it is given, so `file` may close its own at the
  // end of this function.
  void answer(const AnswerFrame& frame) {
    if (message_ == nullptr) return;
    auto file = sealed_memory_file(frame.pieces());
    GObjectPtr<GUnixFDList> files(g_unix_fd_list_new());
    // The list is touched only if the file was made, so in the failure branch a valid `file` means
    // that the append failed, and an invalid one carries its own error text.
    if (!file || g_unix_fd_list_append(files.get(), file->get(), nullptr) < 0) {
      fail(message_.get(), file ? "answer not sent" : file.error().c_str());
    } else {
      webkit_user_message_send_reply(message_.get(),
                                     webkit_user_message_new_with_fd_list(PAGE_ANSWER, nullptr, files.get()));
    }
    // An empty message_ marks the call as answered, by a frame or by a failure, so the destructor
    // sends no second reply.
    message_.reset();
  }

  // Static, so that a call refused at the door can be failed without a pending object. The new
  // message is a floating object, which the send takes over.
  static void fail(WebKitUserMessage* message, const char* why) {
    webkit_user_message_send_reply(message, webkit_user_message_new(PAGE_CALL_FAILED, g_variant_new_string(why)));
  }

 private:
  GObjectPtr<WebKitUserMessage> message_;
};

// The folder of the page's channel module: beside the program in its build,
// under lib/ once installed; empty where neither holds it, and the page then
// sends its large values as base64 text.
std::filesystem::path page_channel_folder() {
  std::error_code error;
  // The link names the running program whatever the working directory is. For a program /usr/bin/x
  // the folders tried are /usr/bin/web-process and then /usr/bin/../lib/ombrail/web-process.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  for (const auto& folder : {program.parent_path() / "web-process", program.parent_path() / "../lib/ombrail/web-process"}) {
    if (std::filesystem::exists(folder / "libombrail_page_channel.so", error)) return folder;
  }
  return {};
}

// Owns the window and what hangs on it. window_ and view_ are plain pointers that GTK's widget
// tree keeps alive; on_destroy sets both to null, so code that can run after the window's end
// tests them first.
class GtkShell final : public Shell {
 public:
  explicit GtkShell(PlatformOptions options) : options_(std::move(options)) {}

  ~GtkShell() override {
    // Destroying the window here runs on_destroy while the members it touches still exist; by the
    // time they are destructed themselves it would be too late.
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  // on_ready runs from an idle callback, so the main loop is already turning and a failure can
  // leave it with gtk_main_quit. The error is parked in setup_error_ and returned once gtk_main is
  // done.
  Result<void, std::string> run(std::function<Result<void, std::string>()> on_ready) override {
    on_ready_ = std::move(on_ready);
    g_idle_add(
        [](gpointer self) -> gboolean {
          auto* shell = static_cast<GtkShell*>(self);
          auto ready = shell->on_ready_();
          if (!ready) {
            shell->setup_error_ = std::move(ready).error();
            gtk_main_quit();
          }
          return G_SOURCE_REMOVE;
        },
        this);
    gtk_main();
    if (setup_error_) return unexpected(*setup_error_);
    return {};
  }

  bool restart_requested() const override { return restart_; }

  // GLib allows idle sources to be added from other threads, while the task itself runs in the
  // main loop. It is never run inside this call. The default priority puts it ahead of ordinary
  // idle work, and the destroy notify frees the boxed task even if its source is removed before it
  // ran.
  void post_to_main(std::function<void()> task) override {
    auto* boxed = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  // Builds the window from the web context outwards: context, injected scripts, settings, view,
  // then the window around it. The order matters, since the view takes its context and content
  // manager at construction and the page is loaded last. A second call while a window exists is an
  // error and leaves the first one as it is.
  Result<void, std::string> open_window(WindowPlan plan) override {
    if (window_ != nullptr) return unexpected(std::string("the window already exists"));
    plan_ = std::move(plan);
    const WindowEntry& entry = *plan_.entry;

    auto data = (plan_.web_data_folder / "data").string();
    auto cache = (plan_.web_data_folder / "cache").string();
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
    webkit_web_context_register_uri_scheme(context_.get(), std::string(ASSET_SCHEME).c_str(), &GtkShell::on_asset_request,
                                           this, nullptr);
    auto* security = webkit_web_context_get_security_manager(context_.get());
    // Secure makes WebKit treat the scheme's pages like https ones, so features limited to secure
    // contexts work there. CORS-enabled lets cross-origin requests be addressed to the scheme.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(ASSET_SCHEME).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(ASSET_SCHEME).c_str());
    set_languages();
    // Set before the view exists, because a web process loads its extensions when it starts. The
    // asset origin goes along as the module's start-up data. Without a folder both steps are
    // skipped.
    if (auto channel = page_channel_folder(); !channel.empty()) {
      webkit_web_context_set_web_extensions_directory(context_.get(), channel.c_str());
      webkit_web_context_set_web_extensions_initialization_user_data(context_.get(),
                                                                    g_variant_new_string(std::string(ASSET_ORIGIN).c_str()));
    }

    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    std::vector<std::string> patterns;
    for (const auto& origin : plan_.page_origins) patterns.push_back(origin + "/*");
    std::vector<const char*> allow_list;
    // A second loop, because these pointers lead into the strings of `patterns`: taken while that
    // vector still grew, they could be left dangling when it moved its strings. The list ends with
    // a null, as WebKit expects.
    for (const auto& pattern : patterns) allow_list.push_back(pattern.c_str());
    allow_list.push_back(nullptr);
    // The bridge first: the facilities' scripts use it.
    for (const char* source : {BOOTSTRAP_SCRIPT, KEYS_SCRIPT, DIALOGS_SCRIPT, OPENER_SCRIPT}) {
      WebKitUserScript* script =
          webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr);
      webkit_user_content_manager_add_script(content.get(), script);
      webkit_user_script_unref(script);
    }
    // The lambda asks again for each dialog, since the view may have moved to another page after
    // this line ran.
    dialogs_ = std::make_unique<PageDialogs>(content.get(), [this] { return shows_own_page(); }, options_.answer_dialog);
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), MESSAGE_HANDLER, nullptr);
    g_signal_connect(content.get(), "script-message-with-reply-received::ombrail", G_CALLBACK(&GtkShell::on_message),
                     this);

    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), options_.developer_tools);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), options_.console_to_stdout);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    // The web view's own full screen takes Escape, f and F from the page as
    // "leave full screen": the page asks for the window's (set_fullscreen).
    webkit_settings_set_enable_fullscreen(settings.get(), FALSE);
    // Without a GPU, GL is emulated on the CPU, and compositing the page
    // through it costs far more than WebKit's own CPU painting (the first
    // frame of a full screen waited a second for it).
    if (!has_gpu()) webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // Created through g_object_new because context and content manager are construct-only
    // properties and cannot be set on a finished view.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                         content.get(), "settings", settings.get(), nullptr));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(&GtkShell::on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&GtkShell::on_page_ended), this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(&GtkShell::on_channel_call), this);
    input_order_ = std::make_unique<InputOrder>(view_, content.get(), [this] { return shows_own_page(); });
    // The options are a member, and filled in first, because the context menu code is handed their
    // address rather than a copy.
    menu_options_.developer_tools = options_.developer_tools;
    if (options_.evaluate_stdin) {
      // std::endl flushes, so a program reading the output through a pipe gets each line at once.
      menu_options_.report = [](const std::string& items) { std::cout << "CONTEXT_MENU " << items << std::endl; };
    }
    trim_context_menu(view_, &menu_options_);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), std::string(entry.title).c_str());
    set_icon();
    gtk_window_set_resizable(GTK_WINDOW(window_), entry.resizable);
    GdkGeometry hints{};
    hints.min_width = entry.min_width;
    hints.min_height = entry.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    // Before the window is shown, so that it opens in its saved size and state instead of jumping
    // there.
    restore_state(entry);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Packed from the end with expansion: the view takes the height left over by what is packed
    // from the start of the column.
    gtk_box_pack_end(GTK_BOX(column), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), column);
    menu_bar_ = std::make_unique<MenuBarView>(GTK_WINDOW(window_), GTK_BOX(column), view_);
    // Until this call the dialogs have no parent and refuse the page's requests, so it comes
    // before the page is loaded.
    dialogs_->set_parent(GTK_WINDOW(window_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShell::on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkShell::on_destroy), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkShell::on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkShell::on_window_state), this);

    // Loaded only now that the handlers are connected, so that the first navigation too passes
    // through on_decide_policy and its commit through on_load_changed.
    webkit_web_view_load_uri(view_, plan_.start_url.c_str());
    gtk_widget_show_all(window_);
    if (options_.evaluate_stdin) {
      GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
      g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &GtkShell::on_stdin_line, this);
      g_io_channel_unref(input);  // the watch keeps its own reference
    }
    return {};
  }

  // Event and payload are passed as named arguments of the script, not pasted into its source, so
  // quotes or line breaks in them need no escaping. The payload arrives as JSON text. A page that
  // has not defined the receiver yet ignores the event, and no callback is given, so a failure
  // goes unreported.
  void emit_to_page(std::string_view event, std::string_view payload_json) override {
    if (view_ == nullptr) return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "event", g_variant_new_string(std::string(event).c_str()));
    g_variant_dict_insert_value(&arguments, "payload", g_variant_new_string(std::string(payload_json).c_str()));
    webkit_web_view_call_async_javascript_function(
        view_, "window.__OMBRAIL_EVENT__ && window.__OMBRAIL_EVENT__(event, payload);", -1,
        g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  void focus_main_window() override {
    if (window_ == nullptr) return;
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_widget_show(window_);
    gtk_window_present(GTK_WINDOW(window_));
  }

  // Closes without asking the page: gtk_widget_destroy sends no delete-event, so on_delete is not
  // involved. The state is saved first, while it still describes the open window.
  void destroy_window() override {
    if (window_ == nullptr) return;
    save_state();
    gtk_widget_destroy(window_);
  }

  void set_fullscreen(bool fullscreen) override {
    if (window_ == nullptr) return;
    // state_.fullscreen is what the window manager last reported. If the writer is already in full
    // screen when the page asks for it, page_fullscreen_ stays false, and the page's later request
    // to leave changes nothing.
    if (fullscreen && !state_.fullscreen) page_fullscreen_ = true;
    if (fullscreen) {
      gtk_window_fullscreen(GTK_WINDOW(window_));
    } else if (page_fullscreen_) {
      // Only the full screen the page asked for: a writer's own stays.
      page_fullscreen_ = false;
      gtk_window_unfullscreen(GTK_WINDOW(window_));
    }
  }

  // The flag is set before the loop ends, for the caller to read after run has returned. With a
  // window, destroying it quits the loop through on_destroy; without one nothing else would, so it
  // is quit here.
  void request_restart() override {
    restart_ = true;
    if (window_ != nullptr) {
      destroy_window();
    } else {
      gtk_main_quit();
    }
  }

  void set_menu_bar(std::shared_ptr<const MenuNode> menu, std::function<void(const std::string&)> activated) override {
    if (menu_bar_) menu_bar_->show(*menu, std::move(activated));
  }

  // A handler in the options replaces the desktop's launcher entirely. Otherwise false means that
  // the launch failed; the error's text is dropped.
  bool open_external(std::string_view url) override {
    if (options_.open_external) return options_.open_external(url);
    GError* raw = nullptr;
    bool launched = g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &raw);
    GErrorPtr error(raw);
    return launched;
  }

  // `done` runs before this returns when the options supply a picker, but from the main loop later
  // when the native chooser is shown, so a caller must cope with both. It gets an empty optional
  // if the user cancels.
  void pick_folder(std::string_view title, std::function<void(std::optional<std::string>)> done) override {
    if (options_.pick_folder) {
      done(options_.pick_folder());
      return;
    }
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.empty() ? nullptr : std::string(title).c_str(), GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
        nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // The callback must outlive this function, so it is boxed and tied to the signal connection,
    // whose release deletes it.
    auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
          auto& done = *static_cast<std::function<void(std::optional<std::string>)>*>(data);
          std::optional<std::string> chosen;
          if (response == GTK_RESPONSE_ACCEPT) {
            if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)); path != nullptr) {
              chosen = path;
              g_free(path);
            }
          }
          done(std::move(chosen));
          // Drops the reference gtk_file_chooser_native_new gave us; nothing else here ends the
          // chooser.
          g_object_unref(dialog);
        }),
        callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void(std::optional<std::string>)>*>(data); },
        GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

 private:
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Starts out as the failure, so a request under the scheme but for another origin ends as "not
    // found" without reaching serve_asset.
    Result<AssetResponse, std::string> response = unexpected("asset not found: " + std::string(path ? path : ""));
    if (url_origin(uri ? uri : "") == ASSET_ORIGIN) response = shell->options_.serve_asset(path ? path : "/");
    if (!response) {
      GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, response.error().c_str()));
      webkit_uri_scheme_request_finish_error(request, error.get());
      return;
    }
    // The body is moved to the heap and wrapped, not copied, which matters for large assets. The
    // string is deleted when the last reference to the bytes goes; the stream holds one, so ours
    // can be dropped while WebKit is still reading.
    auto* body = new std::string(std::move(response->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer data) { delete static_cast<std::string*>(data); }, body);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    gint64 length = static_cast<gint64>(g_bytes_get_size(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_content_type(answer.get(), response->mime_type.c_str());
    webkit_uri_scheme_response_set_status(answer.get(), 200, nullptr);
    // Not freed here: the response takes over the headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (response->content_security_policy) {
      soup_message_headers_append(headers, "Content-Security-Policy", response->content_security_policy->c_str());
    }
    soup_message_headers_append(headers, "Content-Type", response->mime_type.c_str());
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
  }

  // A call frame by the page's channel module, in a sealed memory file,
  // taken only from the program's own page in the window's own view.
  static gboolean on_channel_call(WebKitWebView* view, WebKitUserMessage* message, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // FALSE leaves a message of another name to WebKit's default handling; a call that is refused
    // returns TRUE, because it has been answered.
    if (std::string_view(webkit_user_message_get_name(message)) != PAGE_CALL) return FALSE;
    GUnixFDList* files = webkit_user_message_get_fd_list(message);
    if (view != shell->view_ || !shell->shows_own_page() || files == nullptr || g_unix_fd_list_get_length(files) != 1) {
      PendingChannelCall::fail(message, "call refused");
      return TRUE;
    }
    // The list hands out a duplicate of its descriptor, which `fd` owns and closes on each way
    // out.
    FileDescriptor fd(g_unix_fd_list_get(files, 0, nullptr));
    auto frame = map_sealed_memory_file(fd.get(), MAX_CALL_FRAME);
    if (!frame) {
      PendingChannelCall::fail(message, "call unreadable");
      return TRUE;
    }
    // Shared because the callback is a copyable function object. When its last copy is gone
    // without an answer, the destructor fails the call and the page stops waiting.
    auto pending = std::make_shared<PendingChannelCall>(message);
    Caller caller{std::string(shell->plan_.entry->label), std::string(ASSET_ORIGIN)};
    shell->plan_.callbacks.frame(frame->bytes(), caller, [pending](const CommandAnswer& answer) {
      pending->answer(answer_frame(answer));
    });
    return TRUE;
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    Reply answer = [pending](const CommandAnswer& result) { pending->answer(reply_envelope(result)); };
    // TRUE tells WebKit that the reply is taken care of, now or later. Even a malformed call is
    // answered through the usual envelope, so the page handles it like any other refusal.
    if (!jsc_value_is_string(value)) {
      answer(CommandAnswer::refusal("invalid call: expected a JSON text"));
      return TRUE;
    }
    // Read in place: a call carrying a large value is not copied again.
    std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value), &g_free);
    const char* uri = webkit_web_view_get_uri(shell->view_);
    // The origin comes from the view's own address, not from anything the message says about
    // itself.
    Caller caller{std::string(shell->plan_.entry->label), url_origin(uri ? uri : "")};
    // The view points into `text`, which is freed when this function returns: a receiver that
    // works on the call later has to copy what it needs first.
    shell->plan_.callbacks.message(std::string_view(text.get()), caller, std::move(answer));
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // Never a second view: the program decides where the address goes.
      webkit_policy_decision_ignore(decision);
      shell->new_window(
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      return TRUE;
    }
    // FALSE hands the decision to WebKit's default handling. Response decisions, which are not
    // about where to go, take that way unexamined.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // An address the program accepts goes on as usual; TRUE with an ignored decision stops the
    // navigation and leaves the present page in place.
    if (shell->plan_.callbacks.navigation(uri ? uri : "")) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static gboolean on_stdin_line(GIOChannel* input, GIOCondition, gpointer self) {
    gchar* raw = nullptr;
    gsize length = 0;
    // At the end of the input the watch removes itself; the window stays open.
    if (g_io_channel_read_line(input, &raw, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
      g_free(raw);
      return G_SOURCE_REMOVE;
    }
    std::unique_ptr<gchar, decltype(&g_free)> line(raw, &g_free);
    auto* shell = static_cast<GtkShell*>(self);
    if (shell->view_ == nullptr) return G_SOURCE_CONTINUE;
    // The line becomes the body of an async function, so it needs a return to report a value:
    // "return 1 + 1" prints "EVAL 2".
    webkit_web_view_call_async_javascript_function(shell->view_, line.get(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   &GtkShell::on_evaluated, nullptr);
    return G_SOURCE_CONTINUE;
  }

  static void on_evaluated(GObject* view, GAsyncResult* result, gpointer) {
    GError* raw_error = nullptr;
    GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
    if (raw_error != nullptr) {
      std::cout << "EVAL_ERROR " << raw_error->message << std::endl;
      g_error_free(raw_error);
      return;
    }
    // A result without a JSON form, such as undefined, gives a null pointer and is printed as
    // null.
    std::unique_ptr<char, decltype(&g_free)> json(jsc_value_to_json(value.get(), 0), &g_free);
    std::cout << "EVAL " << (json ? json.get() : "null") << std::endl;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Committed is the point where the new document takes the old one's place; at the earlier load
    // events the old page is still there.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkShell*>(self)->page_replaced();
  }

  static void on_page_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    // A web process that ended took its page along, so what was kept for that page is dropped just
    // as after a navigation.
    static_cast<GtkShell*>(self)->page_replaced();
  }

  void page_replaced() {
    if (input_order_) input_order_->page_replaced();
    plan_.callbacks.page_replaced();
  }

  // The program has one window: the page opens no other.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    static_cast<GtkShell*>(self)->new_window(action);
    // A null widget tells WebKit that no new view was made, so the page's request for a window
    // comes to nothing there.
    return nullptr;
  }

  // Only a link the user clicked may lead anywhere; the frame asking is not
  // known here, so the rule is the same for the page and its frames.
  void new_window(WebKitNavigationAction* action) {
    if (action == nullptr || !plan_.callbacks.new_window) return;
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Both are needed: a script can set off a link click by itself, which has the right type but
    // no user gesture, and a gesture may also start a navigation that is no link.
    const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                         webkit_navigation_action_is_user_gesture(action);
    plan_.callbacks.new_window(uri ? uri : "", clicked);
  }

  // The close is asked of the page after the keys typed before it, so that
  // the page writes them before it lets the window go.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->input_order_->after_keys([shell] {
      // Runs later, so the window may be gone by now, for example through a restart. If
      // close_requested says no, the window simply stays.
      if (shell->window_ == nullptr || !shell->plan_.callbacks.close_requested()) return;
      shell->save_state();
      gtk_widget_destroy(shell->window_);
    });
    // Stops GTK from destroying the window at once; the callback above does that when the page
    // agrees.
    return TRUE;
  }

  // Each way of closing ends up here, and it is the one place that forgets the window. The bar
  // goes because it points to the window, and the dialogs lose their parent and refuse from now
  // on.
  static void on_destroy(GtkWidget*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->window_ = nullptr;
    shell->view_ = nullptr;
    shell->menu_bar_.reset();
    if (shell->dialogs_) shell->dialogs_->set_parent(nullptr);
    // The shell's destructor may destroy the window after the loop has ended, when there is no
    // loop left to quit.
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // Only the plain window's size and place are recorded. A window of 1000 by 700 that is then
    // maximized keeps 1000 by 700 in state_, so a later start can return to it when the writer
    // un-maximizes.
    if (!shell->state_.maximized && !shell->state_.fullscreen) {
      gtk_window_get_size(GTK_WINDOW(widget), &shell->state_.width, &shell->state_.height);
      if (shell->place_known()) {
        int x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
        shell->state_.x = x;
        shell->state_.y = y;
      }
    }
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    shell->state_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    // Left by the writer (the window manager's own key or menu): no longer the page's.
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0 && !shell->state_.fullscreen) shell->page_fullscreen_ = false;
    return FALSE;
  }

  // The page's language (navigator.languages, the requests' Accept-Language)
  // follows the user's choice even where the C library lacks that locale.
  void set_languages() {
    auto tags = preferred_languages([](const char* name) { return g_getenv(name); });
    // With no preference found, WebKit keeps its own choice.
    if (tags.empty()) return;
    std::vector<const char*> list;
    for (const auto& tag : tags) list.push_back(tag.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context_.get(), list.data());
  }

  // The program's icon from its embedded resources, for the window switcher
  // and the task bar even when no icon theme carries it.
  void set_icon() {
    GList* icons = nullptr;
    for (const char* size : {"256", "128", "64", "48", "32", "16"}) {
      std::string path = std::string("/app/ombrail/desktop/icons/") + size + ".png";
      // A size missing from the resources is skipped. The window takes its own references to the
      // icons, so the list and ours are released below.
      if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path.c_str(), nullptr); icon != nullptr) icons = g_list_append(icons, icon);
    }
    gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
    g_list_free_full(icons, g_object_unref);
  }

  // The test the channel, the dialogs and the input order share. Origins are compared whole, so
  // another host or scheme does not match, and the view's present address is read at each call.
  bool shows_own_page() const {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    auto origin = url_origin(uri ? uri : "");
    for (const auto& own : plan_.page_origins) {
      if (origin == own) return true;
    }
    return false;
  }

  // Wayland does not tell a window where it is.
  bool place_known() const {
#ifdef GDK_WINDOWING_WAYLAND
    return !GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
    return true;
#endif
  }

  // Starts from the entry's defaults, replaces them by the saved state if there is one, and then
  // applies the result to the window, which must exist but not be shown yet.
  void restore_state(const WindowEntry& entry) {
    state_ = WindowState{entry.width, entry.height, std::nullopt, std::nullopt, false, false};
    auto saved = read_window_state(read_file(plan_.window_state_file));
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = nullptr;
    // The monitor is sought by the saved place, then the primary one, then the first. The last
    // step matters on Wayland, where there may be no primary monitor.
    if (saved && saved->x) monitor = gdk_display_get_monitor_at_point(display, *saved->x, *saved->y);
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (saved && monitor != nullptr) {
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      // The saved window may come from a larger or since removed screen, so it is fitted to the
      // work area, the part panels leave free. With no monitor to measure, it is used as saved.
      state_ = fit_to_monitor(*saved, {area.x, area.y, area.width, area.height}, entry.min_width, entry.min_height);
    } else if (saved) {
      state_ = *saved;
    }
    // The plain size is set even for a maximized window, as it is the size to return to.
    gtk_window_set_default_size(GTK_WINDOW(window_), state_.width, state_.height);
    if (state_.x && state_.y && place_known()) {
      gtk_window_move(GTK_WINDOW(window_), *state_.x, *state_.y);
    } else if (entry.center) {
      gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    }
    if (state_.maximized) gtk_window_maximize(GTK_WINDOW(window_));
    if (state_.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
  }

  void save_state() {
    // An empty path means that the state is not kept at all.
    if (plan_.window_state_file.empty()) return;
    std::error_code ignored;
    // An error here is ignored since the write below then fails too, and that costs no more than
    // the remembered state.
    std::filesystem::create_directories(plan_.window_state_file.parent_path(), ignored);
    // Focus mode's full screen ends with it: the next start opens a plain window.
    WindowState kept = state_;
    if (page_fullscreen_) kept.fullscreen = false;
    // A failed save keeps the previous state file.
    (void)replace_file(plan_.window_state_file, write_window_state(kept));
  }

  PlatformOptions options_;
  WindowPlan plan_{};
  // Kept for the shell's lifetime; the asset scheme registered on it calls back with the shell's
  // address.
  GObjectPtr<WebKitWebContext> context_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Size and place of the plain window plus the two flags as last reported; save_state writes a
  // copy of it.
  WindowState state_;
  std::function<Result<void, std::string>()> on_ready_;
  std::optional<std::string> setup_error_;
  bool restart_ = false;
  bool page_fullscreen_ = false;  // the full screen is the page's (focus mode), not the writer's
  std::unique_ptr<MenuBarView> menu_bar_;
  std::unique_ptr<PageDialogs> dialogs_;
  std::unique_ptr<InputOrder> input_order_;
  ContextMenuOptions menu_options_;
};

}  // namespace

std::unique_ptr<Shell> Shell::create(int& argc, char**& argv, PlatformOptions options, std::string& error) {
  // Before the window toolkit and the web processes start: they inherit it.
  apply_script_engine_settings();
  // Unlike gtk_init, this returns on a missing display instead of ending the process, so the
  // caller can report the error. GTK removes the options it knows from argc and argv, hence the
  // references.
  if (!gtk_init_check(&argc, &argv)) {
    error = "no display";
    return nullptr;
  }
  // Before a window can be opened, because set_icon looks its images up in this bundle.
  ombrail_icons_register_resource();
  return std::make_unique<GtkShell>(std::move(options));
}

}  // namespace ombrail::platform
