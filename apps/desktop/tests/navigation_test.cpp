#include "lib/navigation.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <tuple>

namespace ombrail {
namespace {

TEST(Navigation, OnlyTheOwnSchemeOriginIsAllowed) {
  struct Case {
    const char* address;
    bool released;     // allowed in a released build
    bool development;  // allowed in a development build
  };
  const Case cases[] = {
      {"ombrail-app://localhost/index.html", true, true},
      {"ombrail-app://localhost/index.html?x=1#/projets", true, true},
      {"OMBRAIL-APP://LOCALHOST/", true, true},
      {"ombrail-app://localhost:8080/", false, false},
      {"ombrail-app://other/", false, false},
      {"ombrail-app://localhost.example.org/", false, false},
      {"ombrail-app://user@evil/", false, false},
      {"http://localhost/", false, false},
      {"https://localhost:443/", false, false},
      {"http://localhost:5173/", false, true},
      {"http://localhost:5174/", false, false},
      {"https://example.org/", false, false},
      {"about:blank", false, false},
      // A frame's inline document (the captured page's reader): only ever the page's own markup.
      {"about:srcdoc", true, true},
      {"about:srcdoc?x", false, false},
      {"ABOUT:SRCDOC", false, false},
      {"file:///etc/passwd", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!refused_navigation_line(c.address, "").has_value(), c.released) << c.address;
    EXPECT_EQ(!refused_navigation_line(c.address, "http://localhost:5173/").has_value(), c.development) << c.address;
  }
}

TEST(Navigation, RefusalLineLeavesSecretsOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://example.org/auth/callback?token=SECRET#fin", "https://example.org/auth/callback"},
      {"https://example.org/#access_token=SECRET", "https://example.org/"},
      {"https://example.org/#x?token=SECRET", "https://example.org/"},
      {"https://user:SECRET@example.org:8443/p", "https://example.org:8443/p"},
      {"https://SECRET@example.org", "https://example.org"},
      {"https://a@b:SECRET@example.org/x@y", "https://example.org/x@y"},
      {"about:blank", "about:blank"},
      {"javascript:alert(1)#SECRET", "javascript:alert(1)"},
  };
  for (auto [address, printed] : cases) {
    EXPECT_EQ(refused_navigation_line(address, ""), std::string("navigation refusée : ") + printed) << address;
    // What reaches the error stream.
    std::ostringstream captured;
    auto* previous = std::cerr.rdbuf(captured.rdbuf());
    const bool allowed = navigation_filter(address);
    std::cerr.rdbuf(previous);
    EXPECT_FALSE(allowed) << address;
    EXPECT_EQ(captured.str(), std::string("navigation refusée : ") + printed + "\n");
    EXPECT_EQ(captured.str().find("SECRET"), std::string::npos) << address;
  }
}

TEST(Navigation, ANewWindowIsAClickedHttpsLinkOrNothing) {
  using enum NewWindowAction;
  const std::tuple<const char*, bool, NewWindowAction> cases[] = {
      {"https://journal.example/suite", true, open_external},
      {"HTTPS://Journal.Example:8443/a?b#c", true, open_external},
      {"http://journal.example/suite", true, refuse},
      {"javascript:alert(1)", true, refuse},
      {"data:text/html,<p>x</p>", true, refuse},
      {"file:///etc/passwd", true, refuse},
      {"mailto:autrice@example.org", true, refuse},
      {"ombrail-app://localhost/index.html", true, refuse},
      {"about:blank", true, refuse},
      {"https:///no-host", true, refuse},
      {"", true, refuse},
      // Not from a click (a script's window.open): nothing at all.
      {"https://journal.example/suite", false, drop},
      {"http://journal.example/suite", false, drop},
  };
  for (auto [address, clicked, action] : cases) {
    EXPECT_EQ(new_window_action(address, clicked), action) << address << " " << clicked;
  }
}

TEST(Navigation, OriginOfAnAddress) {
  EXPECT_EQ(url_origin("ombrail-app://localhost/index.html"), "ombrail-app://localhost");
  EXPECT_EQ(url_origin("https://Example.org:443/x"), "https://example.org");
  EXPECT_EQ(url_origin("https://example.org:8443/x"), "https://example.org:8443");
  EXPECT_EQ(url_origin("about:blank"), "");
}

}  // namespace
}  // namespace ombrail
