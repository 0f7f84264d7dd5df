/*
 * Checks that a window state survives being written to text and read back, that text without a
 * usable size yields no state, and that a state is resized and moved to fit a monitor.
 */
#include "lib/window_state.h"

#include <gtest/gtest.h>

namespace ombrail {
namespace {

TEST(WindowState, ReadsBackWhatItWrites) {
  WindowState state{1400, 900, 40, 30, true, false};
  auto read = read_window_state(write_window_state(state));
  // Stops the test here on an empty result, since the lines below dereference it.
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->width, 1400);
  EXPECT_EQ(read->height, 900);
  EXPECT_EQ(read->x, 40);
  EXPECT_EQ(read->y, 30);
  EXPECT_TRUE(read->maximized);
  EXPECT_FALSE(read->fullscreen);

  // Fullscreen is true this time, so a reader that always left it false would fail here.
  auto no_place = read_window_state(write_window_state({1000, 700, std::nullopt, std::nullopt, false, true}));
  ASSERT_TRUE(no_place.has_value());
  EXPECT_FALSE(no_place->x.has_value());
  EXPECT_TRUE(no_place->fullscreen);
}

TEST(WindowState, UnusableFilesAreIgnored) {
  // The last text breaks off mid-object: a parse error must come back as an empty result, not an
  // exception.
  for (const char* text : {"", "[]", "{}", R"({"width":0,"height":800})", R"({"width":"1280","height":800})",
                           R"({"width":1280})", "{\"width\":1280,"}) {
    EXPECT_FALSE(read_window_state(text).has_value()) << text;
  }
  auto odd_flags = read_window_state(R"({"width":1280,"height":800,"maximized":"yes","x":5})");
  ASSERT_TRUE(odd_flags.has_value());
  EXPECT_FALSE(odd_flags->maximized);
  EXPECT_FALSE(odd_flags->x.has_value());  // a place needs both coordinates
}

TEST(WindowState, FitsIntoTheMonitor) {
  const Area monitor{0, 0, 1920, 1080};
  // 3000 + 1280 passes the right edge at 1920, so x drops to 640.
  auto moved = fit_to_monitor({1280, 800, 3000, -50, false, false}, monitor, 900, 600);
  EXPECT_EQ(moved.x, 1920 - 1280);
  EXPECT_EQ(moved.y, 0);
  auto shrunk = fit_to_monitor({4000, 3000, 10, 10, false, false}, monitor, 900, 600);
  EXPECT_EQ(shrunk.width, 1920);
  EXPECT_EQ(shrunk.height, 1080);
  EXPECT_EQ(shrunk.x, 0);
  // The monitor is smaller than the 900x600 minimum, and the monitor wins.
  auto small_screen = fit_to_monitor({1280, 800, std::nullopt, std::nullopt, false, false}, {0, 0, 800, 500}, 900, 600);
  EXPECT_EQ(small_screen.width, 800);
  EXPECT_EQ(small_screen.height, 500);
  auto grown = fit_to_monitor({300, 200, std::nullopt, std::nullopt, false, false}, monitor, 900, 600);
  EXPECT_EQ(grown.width, 900);
  EXPECT_EQ(grown.height, 600);
}

}  // namespace
}  // namespace ombrail
