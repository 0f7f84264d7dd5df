// The yardstick of the start-up benchmark: a bare WebKitGTK window of the
// same size that loads one static page from a custom scheme registered as
// secure with the host localhost, and nothing else. The page prints when its
// script runs and asks to close. Given a number of cards (`ombrail_bare_window
// 30`), the page holds that many plain project cards in its markup and prints
// once the frame showing them is painted: the yardstick of a start to the
// library.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* PAGE = R"html(<!doctype html>
<html lang="fr"><head><meta charset="utf-8"><title>bare</title>
<script type="module" src="./bare.js"></script></head><body></body></html>
)html";

constexpr const char* SCRIPT = R"js(
console.log(`BENCH first_script_epoch_ms ${(performance.timeOrigin + performance.now()).toFixed(3)}`);
window.webkit.messageHandlers.done.postMessage("");
)js";

// Printed on the second frame after the cards are in the page, as the
// window test times a painted library.
constexpr const char* CARDS_SCRIPT = R"js(
requestAnimationFrame(() => requestAnimationFrame(() => {
  console.log(`BENCH cards_painted_epoch_ms ${(performance.timeOrigin + performance.now()).toFixed(3)}`);
  window.webkit.messageHandlers.done.postMessage("");
}));
)js";

/** The page of `count` plain cards, laid out as the library's grid. */
std::string cardsPage(int count) {
  std::string page = R"html(<!doctype html>
<html lang="fr"><head><meta charset="utf-8"><title>bare</title>
<style>body{font-family:sans-serif;margin:0}main{display:grid;grid-template-columns:repeat(auto-fill,minmax(220px,1fr));gap:16px;padding:24px}article{border:1px solid #ccc;border-radius:8px;padding:12px;height:180px}</style>
<script type="module" src="./bare.js"></script></head><body><main>)html";
  for (int n = 1; n <= count; ++n) {
    page += "<article><h3>Projet " + std::to_string(n) + "</h3><p>Roman \u00b7 " + std::to_string(n * 100) + " mots</p></article>";
  }
  return page + "</main></body></html>\n";
}

/** The page and script served: the cards' when given a number of cards. */
struct Served {
  std::string page = PAGE;
  const char* script = SCRIPT;
};

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* served = static_cast<const Served*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  bool script = path != nullptr && std::strcmp(path, "/bare.js") == 0;
  // The stream copies nothing: the served texts outlive the main loop.
  const char* body = script ? served->script : served->page.c_str();
  GInputStream* stream = g_memory_input_stream_new_from_data(body, static_cast<gssize>(std::strlen(body)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(body)),
                                   script ? "text/javascript" : "text/html");
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Served served;
  if (argc > 1) {
    served.page = cardsPage(std::atoi(argv[1]));
    served.script = CARDS_SCRIPT;
  }
  std::string data = std::string(g_get_user_data_dir()) + "/bare-window";
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", data.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_register_uri_scheme(context, "bare", serve, &served, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "done");
  g_signal_connect(content, "script-message-received::done", G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer) {
                     gtk_main_quit();
                   }),
                   nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  gtk_widget_destroy(window);
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_object_unref(manager);
  return 0;
}
