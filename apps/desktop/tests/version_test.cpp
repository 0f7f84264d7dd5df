/*
 * Checks which texts parse_version turns down and how compare_versions orders the versions it
 * accepts, by a negative, zero or positive result.
 */
#include "updater/version.h"

#include <gtest/gtest.h>

namespace ombrail {
namespace {

TEST(Version, RefusesWhatIsNotAVersion) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", " 1.2.3", "1.2.3 ", "v1.2.3", "1.2.3-",
                           "1.2.3-a..b", "1.2.3-01", "1.2.3+", "-1.2.3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(text)) << text;
  }
}

TEST(Version, OrdersReleasesAndPreReleases) {
  // Each version is older than the next one.
  const char* ordered[] = {"0.6.0-alpha", "0.6.0-alpha.1", "0.6.0-alpha.beta", "0.6.0-beta.2", "0.6.0-beta.11",
                           "0.6.0-rc.1",  "0.6.0",         "0.6.1",            "0.10.0",       "1.0.0"};
  // Comparing each pair both ways also shows that the sign flips. Numeric parts compare as
  // numbers, so 0.10.0 follows 0.6.1 and beta.11 follows beta.2; alpha.1 follows alpha because it
  // has one more part.
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto older = parse_version(ordered[i]);
    auto newer = parse_version(ordered[i + 1]);
    ASSERT_TRUE(older && newer) << ordered[i];
    EXPECT_LT(compare_versions(*older, *newer), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare_versions(*newer, *older), 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata counts for nothing.
  EXPECT_EQ(compare_versions(*parse_version("0.6.0+build.7"), *parse_version("0.6.0")), 0);
}

}  // namespace
}  // namespace ombrail
