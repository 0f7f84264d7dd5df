/*
 * Decides what becomes of an address the page wants to go to. `parse_url` reduces it to a
 * lower-case scheme, host and non-default port, and the origin and new-window decisions compare
 * those parts instead of raw text. Refusals are printed through `address_for_log`, which works on
 * the text itself and so also handles addresses that do not parse.
 */
#include "lib/navigation.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "lib/app_config.h"

namespace ombrail {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::optional<unsigned> default_port(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view address) {
  auto colon = address.find(':');
  // A scheme starts with a letter. "localhost:5173" therefore parses, with scheme "localhost" and
  // no host.
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0]))) {
    return std::nullopt;
  }
  std::string_view scheme = address.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
      })) {
    return std::nullopt;
  }
  ParsedUrl url{lower(scheme), {}, std::nullopt};
  std::string_view rest = address.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return url;
  rest.remove_prefix(2);
  // A backslash ends the authority too, as browsers read it like a slash in web addresses:
  // `//a\@b` has host `a`, not `b`.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  // The last "@" counts, since the user part may hold one itself: `u:p@h:81` leaves `h:81`.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // An IPv6 host contains colons, so the bracket ends it: `[::1]:8080` gives host `[::1]`,
    // brackets kept, and port 8080.
    host = authority.substr(0, close + 1);
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() != ':') return std::nullopt;
  } else {
    auto port_colon = authority.find(':');
    host = authority.substr(0, port_colon);
    authority = port_colon == std::string_view::npos ? std::string_view{} : authority.substr(port_colon);
  }
  // What remains is empty or starts with the port's colon; a colon with no digits counts as no
  // port.
  if (!authority.empty()) {
    std::string_view digits = authority.substr(1);
    if (!digits.empty()) {
      // Five digits at most keeps `stoul` far from overflow; 99999 still gets through here and
      // fails the range test below.
      if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
      }
      unsigned port = std::stoul(std::string(digits));
      if (port > 65535) return std::nullopt;
      // Dropping the default port makes https with and without 443 compare equal. For a scheme
      // without a default, the port is always kept.
      if (port != default_port(url.scheme)) url.port = port;
    }
  }
  url.host = lower(host);
  return url;
}

std::string url_origin(std::string_view address) {
  auto url = parse_url(address);
  if (!url || url->host.empty()) return {};
  std::string origin = url->scheme + "://" + url->host;
  if (url->port) origin += ":" + std::to_string(*url->port);
  return origin;
}

std::string address_for_log(std::string_view address) {
  std::string_view kept = address.substr(0, address.find_first_of("?#"));
  const auto scheme_end = kept.find("://");
  if (scheme_end == std::string_view::npos) return std::string(kept);
  const auto authority_start = scheme_end + 3;
  // `find_first_of` gives `npos` when no path follows; `min` turns that into the end of the text.
  const auto authority_end = std::min(kept.find_first_of("/\\", authority_start), kept.size());
  const auto at = kept.substr(authority_start, authority_end - authority_start).rfind('@');
  if (at == std::string_view::npos) return std::string(kept);
  return std::string(kept.substr(0, authority_start)) + std::string(kept.substr(authority_start + at + 1));
}

bool is_allowed_origin(const ParsedUrl& url, std::string_view dev_url) {
  if (url.scheme == ASSET_SCHEME && url.host == "localhost" && !url.port) return true;
  if (dev_url.empty()) return false;
  auto dev = parse_url(dev_url);
  // Scheme, host and port must all match exactly; the path of `dev_url` plays no part.
  return dev && url.scheme == dev->scheme && url.host == dev->host && url.port == dev->port;
}

std::optional<std::string> refused_navigation_line(std::string_view address, std::string_view dev_url) {
  // An inline frame's own document (a captured page in its reader): its
  // markup is the page's, nothing is fetched, and a window's top level can
  // never be navigated there.
  if (address == "about:srcdoc") return std::nullopt;
  auto url = parse_url(address);
  if (url && is_allowed_origin(*url, dev_url)) return std::nullopt;
  return "navigation refusée : " + address_for_log(address);
}

bool navigation_filter(std::string_view address) {
  auto line = refused_navigation_line(address, app_config().dev_url);
  if (!line) return true;
  std::cerr << *line << std::endl;
  return false;
}

NewWindowAction new_window_action(std::string_view address, bool link_clicked) {
  if (!link_clicked) return NewWindowAction::drop;
  auto url = parse_url(address);
  // Only the kind of address the external opener takes from the page's links.
  if (url && url->scheme == "https" && !url->host.empty()) return NewWindowAction::open_external;
  return NewWindowAction::refuse;
}

}  // namespace ombrail
