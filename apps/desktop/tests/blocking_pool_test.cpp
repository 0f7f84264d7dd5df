#include "lib/blocking_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace ombrail {
namespace {

// A quick call must not wait behind a long one: two jobs submitted back to
// back while a single thread idles run side by side.
TEST(BlockingPool, JobsSubmittedTogetherRunSideBySide) {
  for (int round = 0; round < 5; ++round) {
    BlockingPool pool;
    std::promise<void> warmed;
    pool.submit([&] { warmed.set_value(); });
    warmed.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // its thread now idles

    std::promise<void> release, second_ran;
    auto released = release.get_future().share();
    auto second = second_ran.get_future();
    pool.submit([released] { released.wait(); });
    pool.submit([&] { second_ran.set_value(); });
    bool side_by_side = second.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    release.set_value();
    second.wait();
    EXPECT_TRUE(side_by_side) << "round " << round;
  }
}

}  // namespace
}  // namespace ombrail
