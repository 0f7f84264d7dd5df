/*
 * Checks how an update manifest is read and when its release counts as newer. One helper writes a
 * complete manifest whose version and address vary, and the first two tests hand such texts to
 * parse_update_manifest, which gives a release or an error. The ordering test skips the manifest
 * and builds the release directly, so only is_newer_release decides there.
 */
#include "updater/update_manifest.h"

#include <gtest/gtest.h>

namespace ombrail {
namespace {

std::string manifest(const std::string& version, const std::string& url) {
  return R"({"version":")" + version + R"(","notes":"Corrections","pub_date":"2026-05-01T10:00:00Z",)"
         R"("platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":"c2ln"}}})";
}

TEST(UpdateManifest, ReadsThisPlatformsRelease) {
  auto release = parse_update_manifest(manifest("0.7.0", "https://updates.example/o.deb"), UPDATE_TARGET);
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->version, "0.7.0");
  EXPECT_EQ(release->notes, "Corrections");
  EXPECT_EQ(release->date, "2026-05-01T10:00:00Z");
  EXPECT_EQ(release->url, "https://updates.example/o.deb");
  EXPECT_EQ(release->signature, "c2ln");
  // The helper writes a linux-x86_64 entry alone, so the same text holds nothing for another
  // target.
  EXPECT_FALSE(parse_update_manifest(manifest("0.7.0", "https://updates.example/o.deb"), "windows-x86_64"));
}

TEST(UpdateManifest, RefusesWhatCannotBeInstalledSafely) {
  // In order, the faults are: the scheme (twice), an empty host, a space in the address, the
  // version, a lacking signature, no platforms, an array, and no JSON at all.
  const std::string refused[] = {
      manifest("0.7.0", "http://updates.example/o.deb"),
      manifest("0.7.0", "file:///tmp/o.deb"),
      manifest("0.7.0", "https:///o.deb"),
      manifest("0.7.0", "https://updates.example/o deb"),
      manifest("seven", "https://updates.example/o.deb"),
      R"({"version":"0.7.0","platforms":{"linux-x86_64":{"url":"https://updates.example/o.deb"}}})",
      R"({"version":"0.7.0"})",
      "[]",
      "not json",
  };
  for (const auto& text : refused) EXPECT_FALSE(parse_update_manifest(text, UPDATE_TARGET)) << text;
}

TEST(UpdateManifest, OffersOnlyANewerRelease) {
  struct Case {
    const char* offered;
    const char* running;
    bool newer;
  } cases[] = {
      {"0.7.0", "0.6.0", true}, {"0.6.0", "0.6.0", false}, {"0.5.9", "0.6.0", false},
      {"0.6.0", "0.6.0-rc.1", true}, {"0.6.0-rc.1", "0.6.0", false}, {"0.7.0", "not a version", false},
  };
  for (const auto& c : cases) {
    // A running version that cannot be read gives no offer, even for 0.7.0. 0.6.0 replaces its own
    // 0.6.0-rc.1, but not the reverse.
    UpdateRelease release{c.offered, {}, {}, "https://x.example/o.deb", "c2ln"};
    EXPECT_EQ(is_newer_release(release, c.running), c.newer) << c.offered << " over " << c.running;
  }
}

}  // namespace
}  // namespace ombrail
