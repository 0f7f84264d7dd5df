/*
 * Tests how several launches sharing one folder settle which of them stays.
 * SingleInstance::acquire makes a launch the first when it gets the lock; otherwise it sends its
 * working directory and arguments to the first over a socket. The first reads such messages with
 * accept_launch, or has an InstanceListener pass them to a callback. Every test that acquires uses
 * a temporary folder, so no test meets another's lock or that of a running program.
 */
#include "instance/single_instance.h"

#include <cstdlib>
#include <future>
#include <mutex>
#include <condition_variable>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "instance/instance_listener.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::TempDir;
using Role = SingleInstance::Role;

bool same(const InstanceMessage& a, const InstanceMessage& b) {
  return a.working_directory == b.working_directory && a.arguments == b.arguments;
}

// Waits for a launch on the first instance, as its event loop would.
std::optional<InstanceMessage> wait_for_launch(SingleInstance& first) {
  pollfd watch{first.listen_fd(), POLLIN, 0};
  // Anything but 1 is a timeout or an error. Without the limit of 5 seconds, a launch that never
  // arrives would hang the test.
  if (::poll(&watch, 1, 5000) != 1) return std::nullopt;
  return first.accept_launch();
}

TEST(InstanceMessage, RoundTripAndRefusals) {
  // The NUL byte inside an argument and the empty last argument must both survive, which a form
  // that ends arguments at a NUL would not allow.
  const InstanceMessage messages[] = {
      {"/home/a", {"/usr/bin/ombrail"}},
      {"", {}},
      {"/tmp/é", {"/usr/bin/ombrail", "--x", "ombrail://a?b=c", std::string("\0\xff", 2), ""}},
  };
  for (const auto& message : messages) {
    auto decoded = decode_instance_message(encode_instance_message(message));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(same(*decoded, message));
  }
  const std::string frame = encode_instance_message({"/home/a", {"p", "ombrail://x"}});
  EXPECT_FALSE(decode_instance_message(frame.substr(0, frame.size() - 1)));  // truncated
  EXPECT_FALSE(decode_instance_message(frame + "x"));                        // trailing bytes
  EXPECT_FALSE(decode_instance_message(""));
  std::string too_many = frame;
  // The frame opens with the argument count in two bytes. Only two arguments follow, so the
  // decoder must notice that the frame ends long before the announced count is reached.
  too_many[0] = '\xff', too_many[1] = '\xff';  // 65535 arguments announced
  EXPECT_FALSE(decode_instance_message(too_many));
}

TEST(SingleInstance, LaterLaunchesHandOverInOrderAndEndWithoutOwning) {
  TempDir folder;
  auto first = SingleInstance::acquire(folder.path(), {"/", {"/usr/bin/ombrail"}});
  ASSERT_EQ(first.role(), Role::First);
  ASSERT_GE(first.listen_fd(), 0);

  const InstanceMessage launches[] = {
      {"/home/w", {"/usr/bin/ombrail", "--opt", "ombrail://a", "ombrail://b"}},
      {"/home/w2", {"/usr/bin/ombrail"}},
  };
  for (const auto& launch : launches) {
    // The later launch runs on another thread so that the first can take its message while acquire
    // is still under way. On a single thread, a launch waiting to be heard would block the test.
    auto second = std::async(std::launch::async, [&] {
      auto later = SingleInstance::acquire(folder.path(), launch);
      return std::make_pair(later.role(), later.listen_fd());
    });
    auto received = wait_for_launch(first);
    auto [role, fd] = second.get();
    EXPECT_EQ(role, Role::HandedOver);
    // A launch that handed over has no socket to listen on.
    EXPECT_EQ(fd, -1);
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(same(*received, launch));
  }
  // With nothing waiting, accept_launch comes back empty instead of blocking.
  EXPECT_FALSE(first.accept_launch().has_value());  // nobody else waits
}

TEST(SingleInstance, ReleasedLockLetsTheNextLaunchBeFirst) {
  TempDir folder;
  auto first = SingleInstance::acquire(folder.path(), {"/", {"ombrail"}});
  ASSERT_EQ(first.role(), Role::First);
  // The object lives on to the end of the test, so it is release itself, not the destructor, that
  // must remove the socket and give up the lock.
  first.release();
  EXPECT_FALSE(std::filesystem::exists(folder / "instance.sock"));
  auto next = SingleInstance::acquire(folder.path(), {"/", {"ombrail"}});
  EXPECT_EQ(next.role(), Role::First);
}

TEST(SingleInstance, StaleSocketOfAnEndedProgramIsReplaced) {
  TempDir folder;
  { std::FILE* f = std::fopen((folder / "instance.sock").c_str(), "w"); std::fclose(f); }
  // Nobody holds the lock, so the file under the socket's name is no sign of a running instance. A
  // plain file stands in for the dead socket.
  auto first = SingleInstance::acquire(folder.path(), {"/", {"ombrail"}});
  EXPECT_EQ(first.role(), Role::First);
}

TEST(SingleInstance, HeldLockWithoutListenerIsUnreachable) {
  TempDir folder;
  // flock belongs to the open file, so this second opening conflicts with acquire's own even
  // within one process. The lock is taken but nobody listens, and after 200 ms the launch must
  // give up without becoming first.
  int held = ::open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto launch = SingleInstance::acquire(folder.path(), {"/", {"ombrail"}}, std::chrono::milliseconds(200));
  EXPECT_EQ(launch.role(), Role::Unreachable);
  ::close(held);
}

TEST(InstanceListener, HandsLaunchesOnInArrivalOrderAndStops) {
  TempDir folder;
  auto first = SingleInstance::acquire(folder.path(), {"/", {"ombrail"}});
  ASSERT_EQ(first.role(), Role::First);
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::string> links;
  // The callback runs outside the test's thread, so links is touched only under the lock while the
  // listener works. The three locals are declared before the listener and therefore outlive it.
  InstanceListener listener(first, [&](InstanceMessage message) {
    std::lock_guard guard(lock);
    links.push_back(message.arguments.back());
    arrived.notify_all();
  });
  for (const char* link : {"ombrail://1", "ombrail://2", "ombrail://3"}) {
    // Each acquire returns before the next begins, which fixes the order expected below.
    EXPECT_EQ(SingleInstance::acquire(folder.path(), {"/", {"ombrail", link}}).role(), Role::HandedOver);
  }
  {
    std::unique_lock guard(lock);
    // A launch may return before the callback has stored its link, so the count is awaited. The
    // predicate also covers links stored before the wait began.
    ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(5), [&] { return links.size() == 3; }));
  }
  EXPECT_EQ(links, (std::vector<std::string>{"ombrail://1", "ombrail://2", "ombrail://3"}));
  // The listener works on the first instance, so it is stopped before that instance is released.
  listener.stop();
  first.release();
  EXPECT_EQ(SingleInstance::acquire(folder.path(), {"/", {"ombrail"}}).role(), Role::First);
}

TEST(InstanceFolder, PrivateFolderUnderTheRuntimeFolder) {
  TempDir runtime;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Points the lookup at the temporary folder, away from the user's real one.
  std::string restore = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

  auto folder = instance_folder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, runtime / "app.ombrail.desktop");
  struct stat info;
  ASSERT_EQ(::stat(folder->c_str(), &info), 0);
  // The mask drops the file type bits; what remains must be access for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ::chmod(folder->c_str(), 0755);  // open to others: refused
  EXPECT_FALSE(instance_folder().has_value());

  // A variable that was absent is removed again, since an empty one would not be the same.
  if (saved) ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace ombrail
