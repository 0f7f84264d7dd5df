#include "lib/blocking_pool.h"

#include <system_error>
#include <thread>

namespace ombrail {

BlockingPool::BlockingPool(size_t max_threads, std::chrono::milliseconds idle_timeout)
    : max_threads_(max_threads), idle_timeout_(idle_timeout) {}

BlockingPool::~BlockingPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  gone_.wait(lock, [this] { return threads_ == 0; });
}

void BlockingPool::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(job));
  // An idle thread woken for an earlier job may not have taken it yet: it
  // covers that job, not this one.
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
    return;
  }
  if (threads_ >= max_threads_) return;  // a running thread takes it when free
  ++threads_;
  try {
    std::thread(&BlockingPool::work, this).detach();
  } catch (const std::system_error&) {
    --threads_;
    if (threads_ == 0) {
      queue_.pop_back();  // nobody would ever run it
      throw;
    }
  }
}

void BlockingPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (queue_.empty()) {
      if (stopping_) {
        if (--threads_ == 0) gone_.notify_all();
        return;
      }
      ++idle_;
      bool woken = wake_.wait_for(lock, idle_timeout_, [this] { return !queue_.empty() || stopping_; });
      --idle_;
      if (!woken) {
        if (--threads_ == 0) gone_.notify_all();
        return;
      }
    }
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job answers its own failures; nothing may escape the thread.
    }
    job = nullptr;
    lock.lock();
  }
}

}  // namespace ombrail
