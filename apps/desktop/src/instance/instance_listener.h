// Takes the later launches that the first instance's socket receives, on a
// thread of its own, and hands each message on in arrival order. The handler
// runs on that thread; the program posts the work to its main loop.
#pragma once

#include <functional>
#include <thread>

#include "instance/single_instance.h"

namespace ombrail {

class InstanceListener {
 public:
  using Handler = std::function<void(InstanceMessage message)>;

  // Starts listening on the instance's socket; nothing when it has none.
  InstanceListener(SingleInstance& instance, Handler handler);
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  // Ends the thread; launches not yet taken stay queued on the socket.
  void stop();

 private:
  void loop();

  SingleInstance& instance_;
  Handler handler_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace ombrail
