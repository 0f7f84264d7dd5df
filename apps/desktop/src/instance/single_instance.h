// One running program per user. The first launch holds a lock file in the
// per-user runtime folder and listens on a Unix socket beside it; a later
// launch finds the lock taken, hands its working directory and arguments over
// the socket, and ends. Nothing here knows about windows.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_descriptor.h"

namespace ombrail {

struct InstanceMessage {
  std::string working_directory;
  std::vector<std::string> arguments;  // the program's path first
};

// Length-prefixed frames: a count, then each text as length and bytes.
std::string encode_instance_message(const InstanceMessage& message);
// Nothing for a frame that is truncated, padded or over the limits.
std::optional<InstanceMessage> decode_instance_message(std::string_view bytes);

inline constexpr std::size_t MAX_INSTANCE_ARGUMENTS = 4096;
inline constexpr std::size_t MAX_INSTANCE_MESSAGE_BYTES = 1 << 20;

// $XDG_RUNTIME_DIR/app.ombrail.desktop, or a private folder of the user's
// under the temporary folder when the runtime folder is not set. Created
// with mode 0700; a folder owned by someone else, or open to others, is
// refused.
std::optional<std::filesystem::path> instance_folder();

class SingleInstance {
 public:
  enum class Role {
    First,       // this process owns the lock and listens
    HandedOver,  // the running instance has the arguments: end with code 0
    Unreachable, // another instance holds the lock but took no hand-over
    Unguarded,   // no lock could be set up: run, without uniqueness
  };

  // Takes the lock, or hands `message` to the instance that holds it. The
  // running instance answers once its event loop has read the message, so a
  // later launch waits up to `patience` for a program still starting.
  static SingleInstance acquire(const std::filesystem::path& folder, const InstanceMessage& message,
                                std::chrono::milliseconds patience = std::chrono::seconds(30));

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&& other) noexcept;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  Role role() const { return role_; }
  const std::string& problem() const { return problem_; }  // why Unreachable or Unguarded

  // The listening socket (non-blocking), to watch for readability; -1 if none.
  int listen_fd() const { return listener_.get(); }

  // Accepts one waiting launch and reads its message; nothing when no launch
  // waits or the peer is not this user or sends a bad frame.
  std::optional<InstanceMessage> accept_launch();

  // Stops listening and gives the lock up, so that a relaunched program
  // becomes the first instance. Idempotent.
  void release();

 private:
  SingleInstance() = default;

  Role role_ = Role::Unguarded;
  std::string problem_;
  FileDescriptor lock_{-1};
  FileDescriptor listener_{-1};
  std::filesystem::path socket_path_;
};

}  // namespace ombrail
