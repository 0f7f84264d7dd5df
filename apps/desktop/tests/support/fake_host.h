// A ShellHost without a window: tasks posted to the main thread wait in a
// queue that the test runs, and what the program asked for is recorded.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "lib/shell_host.h"

namespace ombrail::testing {

// The mutex guards the task queue alone. The recording fields are plain members written by
// whichever thread makes the call, so a test should read them on the thread that runs the posted
// tasks, or once the calling work is over.
class FakeHost : public ShellHost {
 public:
  void post_to_main(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
  }

  // Runs posted tasks on the calling thread until `count` have run.
  void run_main_tasks(size_t count) {
    for (size_t done = 0; done < count; ++done) {
      std::unique_lock lock(mutex_);
      // Blocks with no time limit, so asking for more tasks than will ever be posted hangs the
      // test. The predicate also covers a task queued before the wait began.
      posted_.wait(lock, [this] { return !tasks_.empty(); });
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The lock is dropped before the task runs because a task may itself call post_to_main,
      // which takes the same non-recursive mutex and would deadlock. A task posted that way joins
      // the back of the queue.
      lock.unlock();
      task();
    }
  }

  Result<void, std::string> open_window(WindowPlan plan) override {
    opened.push_back(std::move(plan));
    return {};
  }
  void emit_to_page(std::string_view event, std::string_view payload) override {
    events.emplace_back(std::string(event) + " " + std::string(payload));
  }
  void focus_main_window() override { ++focused; }
  void destroy_window() override { ++destroyed; }
  void set_fullscreen(bool fullscreen) override { fullscreens.push_back(fullscreen); }
  void request_restart() override { ++restarts; }
  bool open_external(std::string_view url) override {
    opened_urls.emplace_back(url);
    return true;
  }
  // Answers before returning, on the caller's thread. picked_folder is empty, as if nothing was
  // chosen, until a test sets it.
  void pick_folder(std::string_view, std::function<void(std::optional<std::string>)> done) override {
    done(picked_folder);
  }
  void set_menu_bar(std::shared_ptr<const MenuNode> menu, std::function<void(const std::string&)> activated) override {
    menu_bar = std::move(menu);
    menu_activated = std::move(activated);
  }

  std::vector<WindowPlan> opened;
  std::vector<std::string> events;
  std::vector<std::string> opened_urls;
  std::optional<std::string> picked_folder;
  std::shared_ptr<const MenuNode> menu_bar;
  std::function<void(const std::string&)> menu_activated;
  int focused = 0;
  int destroyed = 0;
  std::vector<bool> fullscreens;
  int restarts = 0;

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace ombrail::testing
