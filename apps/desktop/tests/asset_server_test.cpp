/*
 * Asks serve_asset for paths out of a table of compressed files and checks the body, type and
 * policy of each answer. Known files come back under their own type, other paths get the entry
 * page, and only a table without that page yields an error. The policy test recomputes a script's
 * hash on its own with GLib, so it does not rely on the hashes stored in the table.
 */
#include "lib/asset_server.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

namespace ombrail {
namespace {

// The smoke page's table: index.html (with an inline script) and smoke.js.
const AssetTable& table() { return embedded_assets(); }

// Gives a content policy hash source: the base64 form of the raw 32-byte digest, not of its
// hexadecimal text, inside single quotes.
std::string sha256_source(const std::string& bytes) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  guint8 digest[32];
  // Goes in as the size of the buffer and comes out as the number of bytes written, which the
  // base64 call then uses.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum.get(), digest, &length);
  std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest, length), &g_free);
  return "'sha256-" + std::string(base64.get()) + "'";
}

TEST(AssetServer, EntryPageCarriesThePolicyWithScriptHashes) {
  for (const char* path : {"/", "", "/index.html"}) {
    auto response = serve_asset(app_config(), table(), path);
    ASSERT_TRUE(response.has_value()) << path;
    EXPECT_EQ(response->mime_type, "text/html");
    EXPECT_NE(response->body.find("<title>smoke</title>"), std::string::npos);
    ASSERT_TRUE(response->content_security_policy.has_value());
  }
  auto script = serve_asset(app_config(), table(), "/smoke.js");
  ASSERT_TRUE(script.has_value());
  const std::string policy = *serve_asset(app_config(), table(), "/")->content_security_policy;
  // The hash is joined to the sources of the configured script-src, and the semicolon shows that
  // nothing follows it in that directive.
  EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval' " + sha256_source(script->body) + ";"), std::string::npos)
      << policy;
  EXPECT_NE(policy.find("frame-ancestors 'none'; "), std::string::npos);
  // The first 'unsafe-inline' in the whole policy must be the one in style-src; "style-src 'self'
  // " is 17 characters long. If neither text were found, the right side would wrap to 16 and the
  // check would still fail.
  EXPECT_EQ(policy.find("'unsafe-inline'"), policy.find("style-src 'self' 'unsafe-inline'") + 17);
  // The directives are written in the sorted order of the configuration, so connect-src follows
  // base-uri.
  EXPECT_EQ(policy.substr(0, 21), "base-uri 'self'; conn");
  ASSERT_EQ(table().script_hashes.size(), 1u);
}

TEST(AssetServer, TypesAndFallback) {
  auto script = serve_asset(app_config(), table(), "/smoke.js");
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->mime_type, "text/javascript");
  EXPECT_FALSE(script->content_security_policy.has_value());
  EXPECT_NE(script->body.find("SMOKE"), std::string::npos);

  // None of these names an entry of the table, so each gets the entry page rather than an error.
  // That lets a page route such as /projets/42 load, but a missing script is answered as text/html
  // too.
  for (const char* path : {"/projets/42", "/assets/missing.js", "/smoke.js/", "/%2e%2e/etc/passwd"}) {
    auto fallback = serve_asset(app_config(), table(), path);
    ASSERT_TRUE(fallback.has_value()) << path;
    EXPECT_EQ(fallback->mime_type, "text/html") << path;
  }
  // The path is percent-decoded before the lookup: %2E becomes the dot of smoke.js.
  auto encoded = serve_asset(app_config(), table(), "/smoke%2Ejs");
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(encoded->mime_type, "text/javascript");

  const std::pair<const char*, const char*> types[] = {
      {"/a.mjs", "text/javascript"}, {"/a.css", "text/css"},  {"/favicon.svg", "image/svg+xml"},
      {"/m.json", "application/json"}, {"/f.woff2", "font/woff2"}, {"/i.png", "image/png"},
      {"/LICENSE.txt", "text/plain"},
  };
  for (auto [key, type] : types) EXPECT_EQ(mime_type_for(key), type) << key;
}

TEST(AssetServer, AnEntryPageThatIsNotUtf8IsRepairedLikeColumnText) {
  // "<p>\xE2\x82A</p>" as one brotli stream: a three-byte sequence cut short.
  static constexpr unsigned char page[] = {0x8f, 0x04, 0x80, 0x3c, 0x70, 0x3e, 0xe2,
                                           0x82, 0x41, 0x3c, 0x2f, 0x70, 0x3e, 0x03};
  const AssetEntry entries[] = {{"/index.html", page}};
  const AssetTable cut_short{entries, {}};
  auto response = serve_asset(app_config(), cut_short, "/");
  ASSERT_TRUE(response.has_value());
  // One U+FFFD for the maximal invalid subpart, as the page's own decoder reads it.
  EXPECT_EQ(response->body, "<p>\xEF\xBF\xBD" "A</p>");
}

TEST(AssetServer, WithoutAnEntryPageTheRequestFails) {
  // With no entry page there is nothing to fall back on, and the error names the path that was
  // asked for.
  const AssetTable empty{};
  auto response = serve_asset(app_config(), empty, "/nowhere.js");
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "asset not found: /nowhere.js");
}

}  // namespace
}  // namespace ombrail
