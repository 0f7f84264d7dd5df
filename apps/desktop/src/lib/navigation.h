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
