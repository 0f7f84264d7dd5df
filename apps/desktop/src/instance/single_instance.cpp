/*
 * Decides by a file lock which process is the first instance and carries the arguments of later
 * ones to it. acquire() loops: with the lock it binds and listens on the socket, without it
 * hand_over() sends one encoded frame and waits for a one-byte answer. On the other side
 * accept_launch() checks the peer's user, reads the frame to its end, decodes it and answers. The
 * lock guards the socket path: the path is unlinked and bound only by the process that holds the
 * lock, in acquire() and in release().
 */
#include "instance/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/app_identity.h"
#include "common/file_descriptor.h"

namespace ombrail {

namespace {

constexpr char ACK = '1';

// Lowest byte first, whatever the machine's own order: 258 is written as the bytes 02 01 00 00.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

bool get_u32(std::string_view& in, std::uint32_t& value) {
  if (in.size() < 4) return false;
  value = 0;
  // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
  // higher bits.
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

bool get_text(std::string_view& in, std::string& text) {
  std::uint32_t length;
  // The length is compared with what remains after its own four bytes, so a length that runs past
  // the frame fails before anything is copied.
  if (!get_u32(in, length) || in.size() < length) return false;
  text.assign(in.substr(0, length));
  in.remove_prefix(length);
  return true;
}

bool socket_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // An equal size is refused too, because the copy below needs one more byte for the closing NUL.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Splits the limit into whole seconds and microseconds: 2500 ms becomes 2 s and 500000 µs.
void set_timeout(int fd, int option, std::chrono::milliseconds limit) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

enum class HandOver { Done, NobodyListening, Failed };

// Makes one attempt to deliver the frame. NobodyListening tells acquire() to try the lock again,
// while Failed ends its loop as Unreachable.
HandOver hand_over(const std::filesystem::path& socket_path, const std::string& frame,
                   std::chrono::milliseconds patience) {
  sockaddr_un address;
  if (!socket_address(socket_path, address)) return HandOver::Failed;
  FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return HandOver::Failed;
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // No socket file yet, or a file whose listener is gone: the lock holder is between taking the
    // lock and listening, or is ending.
    return (errno == ENOENT || errno == ECONNREFUSED) ? HandOver::NobodyListening : HandOver::Failed;
  }
  set_timeout(fd.get(), SO_SNDTIMEO, patience);
  set_timeout(fd.get(), SO_RCVTIMEO, patience);
  // The half-close after the frame gives the receiver its end of input; accept_launch() reads
  // until then, so without it both sides would wait on each other until a timeout.
  if (!write_all(fd.get(), frame)) return HandOver::Failed;
  ::shutdown(fd.get(), SHUT_WR);
  char answer = 0;
  ssize_t n;
  do n = ::recv(fd.get(), &answer, 1, 0);
  while (n < 0 && errno == EINTR);
  if (n == 1 && answer == ACK) return HandOver::Done;
  // Closed without an answer: the instance ended or restarted while the
  // message waited. Look again; a program starting anew takes it.
  if (n == 0 || (n < 0 && errno == ECONNRESET)) return HandOver::NobodyListening;
  // A receive timeout ends here as well: the connection stood, but no answer came within the
  // limit.
  return HandOver::Failed;
}

}  // namespace

std::string encode_instance_message(const InstanceMessage& message) {
  std::string out;
  put_u32(out, static_cast<std::uint32_t>(message.arguments.size()));
  put_u32(out, static_cast<std::uint32_t>(message.working_directory.size()));
  out += message.working_directory;
  for (const auto& argument : message.arguments) {
    put_u32(out, static_cast<std::uint32_t>(argument.size()));
    out += argument;
  }
  return out;
}

std::optional<InstanceMessage> decode_instance_message(std::string_view bytes) {
  if (bytes.size() > MAX_INSTANCE_MESSAGE_BYTES) return std::nullopt;
  std::uint32_t count;
  // The count is bounded before the resize below, so a few bytes of input cannot ask for a huge
  // allocation.
  if (!get_u32(bytes, count) || count > MAX_INSTANCE_ARGUMENTS) return std::nullopt;
  InstanceMessage message;
  if (!get_text(bytes, message.working_directory)) return std::nullopt;
  message.arguments.resize(count);
  for (auto& argument : message.arguments) {
    if (!get_text(bytes, argument)) return std::nullopt;
  }
  if (!bytes.empty()) return std::nullopt;
  return message;
}

std::optional<std::filesystem::path> instance_folder() {
  std::filesystem::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::filesystem::path(runtime) / APP_IDENTIFIER;
  } else {
    std::error_code ignored;
    auto temp = std::filesystem::temp_directory_path(ignored);
    if (temp.empty()) temp = "/tmp";
    folder = temp / (std::string(APP_IDENTIFIER) + "-" + std::to_string(::geteuid()));
  }
  // A folder that already exists is fine at this point; the checks below decide whether it can be
  // used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat info;
  // lstat looks at the name itself, so a symbolic link shows up as a link and fails the directory
  // test. A mode of 0750 leaves 050 under the mask and is refused, 0700 leaves 0.
  if (::lstat(folder.c_str(), &info) != 0) return std::nullopt;
  // Another user's folder, a link, or one others can write to could let them
  // pose as the running instance.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) return std::nullopt;
  return folder;
}

SingleInstance SingleInstance::acquire(const std::filesystem::path& folder, const InstanceMessage& message,
                                       std::chrono::milliseconds patience) {
  SingleInstance instance;
  instance.socket_path_ = folder / "instance.sock";
  const auto lock_path = folder / "instance.lock";
  sockaddr_un address;
  if (!socket_address(instance.socket_path_, address)) {
    instance.problem_ = "chemin du verrou d'instance trop long";
    return instance;
  }
  const std::string frame = encode_instance_message(message);
  const auto deadline = std::chrono::steady_clock::now() + patience;

  for (;;) {
    // Opened anew on each round; a descriptor that did not get the lock is closed before the next
    // one.
    FileDescriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
      instance.problem_ = std::string("verrou d'instance : ") + std::strerror(errno);
      return instance;
    }
    // The lock lasts as long as this open file, so the kernel drops it even when the process is
    // killed. That is why a leftover lock file does not block a later start, and why the
    // descriptor is moved into the instance.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      // First instance: a socket left by a program that ended abruptly goes.
      ::unlink(instance.socket_path_.c_str());
      FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (!listener || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          ::listen(listener.get(), 64) != 0) {
        instance.problem_ = std::string("socket d'instance : ") + std::strerror(errno);
        return instance;
      }
      instance.role_ = Role::First;
      instance.lock_ = std::move(lock);
      instance.listener_ = std::move(listener);
      return instance;
    }
    // Held by another process, or interrupted: both go on to the hand-over. Other errors leave the
    // role at its default, Unguarded.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      instance.problem_ = std::string("verrou d'instance : ") + std::strerror(errno);
      return instance;
    }
    switch (hand_over(instance.socket_path_, frame, patience)) {
      case HandOver::Done:
        instance.role_ = Role::HandedOver;
        return instance;
      case HandOver::Failed:
        instance.role_ = Role::Unreachable;
        instance.problem_ = "l'instance en cours ne répond pas";
        return instance;
      case HandOver::NobodyListening:
        break;  // starting up or just ending: look again
    }
    // Checked only after a try that found nobody listening, so at least one hand-over is made even
    // with a patience of zero.
    if (std::chrono::steady_clock::now() >= deadline) {
      instance.role_ = Role::Unreachable;
      instance.problem_ = "l'instance en cours ne répond pas";
      return instance;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<InstanceMessage> SingleInstance::accept_launch() {
  if (!listener_) return std::nullopt;
  FileDescriptor peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!peer) return std::nullopt;
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // The kernel recorded these credentials when the peer connected; they are not something the peer
  // writes in its message.
  if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != ::geteuid()) {
    return std::nullopt;
  }
  // A launch that stalls must not hold the window for long.
  set_timeout(peer.get(), SO_RCVTIMEO, std::chrono::seconds(2));
  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::recv(peer.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // The receive timeout lands here too, and a partial message is dropped without an answer.
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > MAX_INSTANCE_MESSAGE_BYTES) return std::nullopt;
  }
  auto message = decode_instance_message(bytes);
  // Answered only once the frame has decoded. Otherwise the connection closes without the byte,
  // which the sender takes as nobody listening and tries again until its deadline.
  if (message) write_all(peer.get(), std::string_view(&ACK, 1));
  return message;
}

void SingleInstance::release() {
  // Only a listening instance removes the socket file: one that handed over has the same path
  // stored, but the file there belongs to the running instance.
  if (listener_) {
    (void)listener_.close();
    // The socket goes while the lock is still held, so that it cannot take
    // away the socket of a program that starts next.
    ::unlink(socket_path_.c_str());
  }
  (void)lock_.close();
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : role_(other.role_),
      problem_(std::move(other.problem_)),
      lock_(std::move(other.lock_)),
      listener_(std::move(other.listener_)),
      socket_path_(std::move(other.socket_path_)) {}

SingleInstance& SingleInstance::operator=(SingleInstance&& other) noexcept {
  if (this != &other) {
    // Must come before the members are replaced, since it unlinks the socket under the path this
    // object still holds.
    release();
    role_ = other.role_;
    problem_ = std::move(other.problem_);
    lock_ = std::move(other.lock_);
    listener_ = std::move(other.listener_);
    socket_path_ = std::move(other.socket_path_);
  }
  return *this;
}

SingleInstance::~SingleInstance() { release(); }

}  // namespace ombrail
