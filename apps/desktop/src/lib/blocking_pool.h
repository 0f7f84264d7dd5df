// Threads for the command bodies, which may wait on the disk: one thread per
// running job, up to a bound (further jobs queue), idle threads leave after a
// while. The main thread never runs a body.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace ombrail {

class BlockingPool {
 public:
  explicit BlockingPool(size_t max_threads = 512, std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  ~BlockingPool();  // waits for the queued and running jobs
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Throws std::system_error when no thread can be started for the job and
  // none is left to run it; the job is then dropped.
  void submit(std::function<void()> job);

 private:
  void work();

  const size_t max_threads_;
  const std::chrono::milliseconds idle_timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable gone_;
  std::deque<std::function<void()>> queue_;
  size_t threads_ = 0;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace ombrail
