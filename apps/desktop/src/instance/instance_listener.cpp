/*
 * Runs a thread that sleeps in poll on two descriptors, the instance's listening socket and a
 * pipe; stop() writes to the pipe to end that sleep, joins the thread and only then closes the
 * pipe.
 */
#include "instance/instance_listener.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace ombrail {

InstanceListener::InstanceListener(SingleInstance& instance, Handler handler)
    : instance_(instance), handler_(std::move(handler)) {
  if (instance_.listen_fd() < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this] { loop(); });
}

InstanceListener::~InstanceListener() { stop(); }

void InstanceListener::stop() {
  if (thread_.joinable()) {
    char byte = 0;
    while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  // Also runs when no thread was started, and the -1 keeps a second stop() from closing a
  // descriptor twice.
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void InstanceListener::loop() {
  for (;;) {
    pollfd watched[2] = {{instance_.listen_fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the socket, so a stop wins over launches still waiting.
    if (watched[1].revents != 0) return;
    if (watched[0].revents & (POLLERR | POLLNVAL)) return;
    if (watched[0].revents & POLLIN) {
      if (auto message = instance_.accept_launch()) handler_(std::move(*message));
    }
  }
}

}  // namespace ombrail
