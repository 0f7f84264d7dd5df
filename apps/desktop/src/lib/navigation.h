// What window main may navigate to: the program's own asset origin, an
// inline frame's own document ("about:srcdoc") and, in a development build
// only, the development page server. Nothing else: the
// page stays where it is and the refused address goes to the error stream.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrail {

// The scheme under which the platform serves the embedded assets, always with
// the host "localhost".
inline constexpr std::string_view ASSET_SCHEME = "ombrail-app";
inline constexpr std::string_view ASSET_ORIGIN = "ombrail-app://localhost";

// The path under the asset origin that takes the page's calls carrying large
// values as bytes (commands/call_frame.h); no asset is ever served there.
inline constexpr std::string_view CALL_PATH = "/.ombrail/call";

// The header the page's bridge puts on such a call. A page cannot send a
// header of its own to another origin without asking it first (a preflight,
// never answered here), and a form or a link cannot send one at all.
inline constexpr const char* CALL_HEADER = "Ombrail-Call";

// Only a script's POST of the program's own page reaches a command that way:
// `marked` says the request has CALL_HEADER, `origin` is its Origin header
// (empty when it has none, as in the web view's calls to its own origin),
// which a frame of another origin, or of none, cannot give as the program's own.
bool is_own_page_call(std::string_view method, std::string_view origin, bool marked);

struct ParsedUrl {
  std::string scheme;  // lower case
  std::string host;    // lower case; empty when the address has no authority
  std::optional<unsigned> port;
};

std::optional<ParsedUrl> parse_url(std::string_view address);

// The origin "<scheme>://<host>[:port]" of an address; empty when it has none.
std::string url_origin(std::string_view address);

// The address for printing: scheme, host, port and path. The query, the
// fragment and a "user:password@" part are left out, since sign-in tokens and
// passwords travel there.
std::string address_for_log(std::string_view address);

// `dev_url` is the development server ("http://localhost:5173/"), empty in a
// released build.
bool is_allowed_origin(const ParsedUrl& url, std::string_view dev_url);

// Nothing when the address may be shown in window main, else the line
// "navigation refusée : <address for printing>" for the error stream.
std::optional<std::string> refused_navigation_line(std::string_view address, std::string_view dev_url);

// The navigation callback of window main: true lets the navigation proceed;
// a refusal prints its line.
bool navigation_filter(std::string_view address);

// What a request of the page for a new window becomes. The window never opens
// another view: a link clicked with the target "_blank" (a captured page's
// links in its reader frame) goes to the system's browser when it is https,
// and the page is told it could not open otherwise; a request no click made
// is dropped.
enum class NewWindowAction { drop, open_external, refuse };
NewWindowAction new_window_action(std::string_view address, bool link_clicked);

}  // namespace ombrail
