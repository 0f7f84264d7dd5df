#include "lib/navigation.h"

#include <gtest/gtest.h>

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
      {"file:///etc/passwd", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!refused_navigation_line(c.address, "").has_value(), c.released) << c.address;
    EXPECT_EQ(!refused_navigation_line(c.address, "http://localhost:5173/").has_value(), c.development) << c.address;
  }
}

TEST(Navigation, RefusalLineLeavesTheQueryOut) {
  EXPECT_EQ(refused_navigation_line("https://example.org/auth/callback?token=s3cret#fin", ""),
            "navigation refusée : https://example.org/auth/callback#fin");
  EXPECT_EQ(refused_navigation_line("about:blank", ""), "navigation refusée : about:blank");
  EXPECT_EQ(refused_navigation_line("https://example.org/#a?b", ""), "navigation refusée : https://example.org/#a?b");
}

TEST(Navigation, OriginOfAnAddress) {
  EXPECT_EQ(url_origin("ombrail-app://localhost/index.html"), "ombrail-app://localhost");
  EXPECT_EQ(url_origin("https://Example.org:443/x"), "https://example.org");
  EXPECT_EQ(url_origin("https://example.org:8443/x"), "https://example.org:8443");
  EXPECT_EQ(url_origin("about:blank"), "");
}

}  // namespace
}  // namespace ombrail
