// Backups interrupted by a killed program: the real command host, killed
// while SQLite writes the copy, then run once more to the end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backups/backup_listing.h"
#include "backups/backup_validation.h"
#include "support/backup_support.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::create_account_database;
using testing::run_sql;
using testing::TempDir;
using testing::write_settings;

const std::string RUN_REQUEST = R"({"cmd":"backup_run","args":{"name":"notes"}})" "\n";

std::filesystem::path command_host() {
  return std::filesystem::canonical("/proc/self/exe").parent_path() / "ombrail-command-host";
}

std::set<std::string> folder_names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Each file of the folder with what tells one state of it from another.
using FolderState = std::set<std::tuple<std::string, ino_t, off_t>>;

FolderState folder_state(const std::filesystem::path& folder) {
  FolderState state;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) == 0) state.emplace(entry.path().filename(), info.st_ino, info.st_size);
  }
  return state;
}

// Whether the run has written into the folder: a file holding bytes that was
// not there, in that state, before it started.
bool has_new_bytes(const std::filesystem::path& folder, const FolderState& before) {
  for (const auto& file : folder_state(folder)) {
    if (std::get<2>(file) > 0 && !before.contains(file)) return true;
  }
  return false;
}

// One host asked for one backup. With `kill_mid_copy`, the host is killed as
// soon as a new file of the backup folder holds bytes, before it answers;
// answers whether that happened (false: the copy ended first). Without it,
// answers whether the backup succeeded, and gives its file name.
bool run_host(const std::filesystem::path& data, const std::filesystem::path& folder, bool kill_mid_copy,
              std::string* made = nullptr) {
  const auto before = folder_state(folder);
  const auto host = command_host();
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execl(host.c_str(), host.c_str(), data.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  (void)!::write(in[1], RUN_REQUEST.data(), RUN_REQUEST.size());
  bool killed = false;
  std::string answer;
  struct pollfd answered {out[0], POLLIN, 0};
  for (;;) {
    if (kill_mid_copy && has_new_bytes(folder, before)) {
      ::kill(child, SIGKILL);
      killed = true;
      break;
    }
    // A short wait for the answer between two looks at the folder.
    if (::poll(&answered, 1, kill_mid_copy ? 0 : 100) > 0) {
      char buffer[4096];
      const ssize_t got = ::read(out[0], buffer, sizeof buffer);
      if (got <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(got));
      if (answer.ends_with('\n')) break;
    }
  }
  ::close(in[1]);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (kill_mid_copy) return killed;
  auto parsed = nlohmann::json::parse(answer, nullptr, false);
  if (parsed.is_discarded() || parsed["ok"] != true) {
    ADD_FAILURE() << answer;
    return false;
  }
  if (made != nullptr) *made = parsed["value"]["name"];
  return true;
}

TEST(InterruptedBackup, KilledRunsLeaveNothingAndRotationKeepsTheNewestGoodBackups) {
  TempDir dir;
  const auto data = dir / "data";
  const auto folder = dir / "sauvegardes";
  std::filesystem::create_directories(data / "db");
  std::filesystem::create_directories(folder);
  const auto database = data / "db" / "notes.sqlite";
  create_account_database(database);
  // Large enough that the copy takes a while: about 40 MB of pages.
  run_sql(database,
          "CREATE TABLE filler(b);"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)"
          " INSERT INTO filler SELECT randomblob(4000) FROM n;");
  write_settings(data / "config" / "backup.json", folder.string(), 3);

  // Every backup published, in order: a killed run may have finished its copy
  // before it was caught.
  auto listed_names = [&] {
    std::set<std::string> names;
    if (auto listed = scan_backups(folder, "notes")) {
      for (const auto& entry : *listed) names.insert(entry.name);
    }
    return names;
  };
  std::vector<std::string> published;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run_host(data, folder, false, &published.emplace_back()));
  int caught_mid_copy = 0;
  for (int i = 0; i < 4; ++i) {
    const auto before = listed_names();
    ASSERT_TRUE(run_host(data, folder, true));
    std::set<std::string> added;
    for (const auto& name : listed_names()) {
      if (!before.contains(name)) added.insert(name);
    }
    if (added.empty()) ++caught_mid_copy;
    published.insert(published.end(), added.begin(), added.end());
  }
  EXPECT_GT(caught_mid_copy, 0);
  ASSERT_TRUE(run_host(data, folder, false, &published.emplace_back()));

  auto listed = scan_backups(folder, "notes");
  ASSERT_TRUE(listed);
  std::vector<std::string> names;
  for (const auto& entry : *listed) {
    names.push_back(entry.name);
    EXPECT_TRUE(validate_staged_backup(entry.path)) << entry.name;
  }
  const std::vector<std::string> newest(published.rbegin(), published.rbegin() + 3);
  EXPECT_EQ(names, newest);
  EXPECT_EQ(folder_names(folder), std::set<std::string>(names.begin(), names.end()));
}

}  // namespace
}  // namespace ombrail
