// A stored PDF of 20 and 50 MiB written and read back as the page's store
// does (one row of asset_data, the value as {"$b64": …} in a JSON line),
// through the command host over its pipes, beside a raw SQLite connection
// configured the same way that binds the bytes in place and reads the row's
// value where SQLite puts it. The timed host call ends when its whole answer
// line has arrived, in a buffer of the benchmark's sized and touched before
// the reads: its own growth (some 8,000 page faults and copies for a 20 MiB
// value's answer, 60,000 for 50 MiB) is no cost of the host's. Every write
// is timed first, then every read, so the reads meet the memory a reader of a
// stored PDF meets; reads are more, being cheap, so that a moment of a busy
// machine moves no median.
#include "blob_bench.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "database/base64.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RUNS = 5;
constexpr int READS = 9;
constexpr std::size_t MIB = 1024 * 1024;

const char* SCHEMA = "CREATE TABLE asset_data (id TEXT PRIMARY KEY NOT NULL, data BLOB NOT NULL)";
const char* WRITE_SQL = "INSERT OR REPLACE INTO asset_data (id, data) VALUES (?, ?)";
const char* READ_SQL = "SELECT data FROM asset_data WHERE id = ?";

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench_database: %s\n", what.c_str());
  std::exit(1);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<unsigned char> pdf_like(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  unsigned state = 2463534242u;
  for (auto& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<unsigned char>(state);
  }
  return bytes;
}

std::string write_line(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string line = R"({"cmd":"db_batch","args":{"name":")" + name + R"(","statements":[{"sql":")" + WRITE_SQL +
                     R"(","params":["pdf",{"$b64":")";
  ombrail::base64_append(line, bytes.data(), bytes.size());
  line += R"("}]}]}})";
  return line;
}

std::string read_line(const std::string& name) {
  return R"({"cmd":"db_select","args":{"name":")" + name + R"(","sql":")" + READ_SQL + R"(","params":["pdf"]}})";
}

// The command host as the web store's tests start it: requests on its
// standard input, one answer line each on its standard output.
class HostProcess {
 public:
  HostProcess(const std::filesystem::path& binary, const std::filesystem::path& data) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) die("pipe");
    pid_ = ::fork();
    if (pid_ < 0) die("fork");
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::execl(binary.c_str(), binary.c_str(), data.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_host_ = in[1];
    from_host_ = out[0];
  }
  ~HostProcess() {
    ::close(to_host_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(from_host_);
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Room for an answer line of `size` bytes, written once so that its memory
  // is the process's before a timed call.
  void expect_answer(std::size_t size) { buffer_.assign(size + 2 * BLOCK, '\0'); }

  // Sends one line and receives its answer line, without the newline, in a
  // buffer kept from call to call, as a reader of many answers would.
  std::string_view call(std::string_view line) {
    send(line);
    send("\n");
    std::size_t used = 0;
    for (;;) {
      if (buffer_.size() - used < BLOCK) buffer_.resize(std::max(buffer_.size() * 2, used + BLOCK));
      const ssize_t got = ::read(from_host_, buffer_.data() + used, buffer_.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) die("the command host ended");
      used += static_cast<std::size_t>(got);
      if (buffer_[used - 1] == '\n') return {buffer_.data(), used - 1};
    }
  }

 private:
  static constexpr std::size_t BLOCK = 1 << 20;

  void send(std::string_view text) {
    while (!text.empty()) {
      const ssize_t put = ::write(to_host_, text.data(), text.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) die("write to the command host");
      text.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  pid_t pid_ = -1;
  int to_host_ = -1;
  int from_host_ = -1;
  std::vector<char> buffer_;
};

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) die(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

void raw_write(sqlite3* db, const std::vector<unsigned char>& bytes) {
  exec(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db, WRITE_SQL, -1, &statement, nullptr), db, WRITE_SQL);
  sqlite3_bind_text(statement, 1, "pdf", -1, SQLITE_STATIC);
  sqlite3_bind_blob64(statement, 2, bytes.data(), bytes.size(), SQLITE_STATIC);
  check(sqlite3_step(statement), db, WRITE_SQL);
  sqlite3_finalize(statement);
  exec(db, "COMMIT");
}

// The time of the value's read alone; `same` checks it afterwards, untimed.
double raw_read(sqlite3* db, const std::vector<unsigned char>& expected, bool& same) {
  const auto start = Clock::now();
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db, READ_SQL, -1, &statement, nullptr), db, READ_SQL);
  sqlite3_bind_text(statement, 1, "pdf", -1, SQLITE_STATIC);
  if (sqlite3_step(statement) != SQLITE_ROW) die("raw read: no row");
  const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
  const double ms = ms_since(start);
  same = size == expected.size() && std::memcmp(data, expected.data(), size) == 0;
  sqlite3_finalize(statement);
  return ms;
}

struct Figures {
  std::vector<double> ms;
  void add(double value) { ms.push_back(value); }
  double min() const { return *std::min_element(ms.begin(), ms.end()); }
  double max() const { return *std::max_element(ms.begin(), ms.end()); }
  double median() const {
    auto sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

void print_row(const char* label, const Figures& figures, const Figures& raw, const char* goal = "") {
  std::printf("  %-20s %8.1f %8.1f %8.1f ms   %5.2f%s\n", label, figures.min(), figures.median(), figures.max(),
              figures.median() / raw.median(), goal);
}

void expect_ok(std::string_view answer, const char* what) {
  if (!answer.starts_with(R"({"ok":true)")) die(std::string(what) + ": " + std::string(answer.substr(0, 200)));
}

void bench_size(const std::filesystem::path& host_binary, const std::filesystem::path& dir, std::size_t size) {
  const std::vector<unsigned char> bytes = pdf_like(size);
  const std::string name = "blob" + std::to_string(size / MIB);

  sqlite3* raw = nullptr;
  check(sqlite3_open((dir / (name + "-raw.sqlite")).c_str(), &raw), raw, "open");
  exec(raw, "PRAGMA journal_mode='WAL'; PRAGMA synchronous='NORMAL'; PRAGMA foreign_keys='ON'");
  exec(raw, SCHEMA);

  const std::filesystem::path host_data = dir / (name + "-host");
  HostProcess host(host_binary, host_data);
  const std::string schema = R"({"cmd":"db_batch","args":{"name":")" + name + R"(","statements":[{"sql":")" +
                             SCHEMA + R"("}]}})";
  expect_ok(host.call(schema), "schema");

  const std::string write = write_line(name, bytes);
  const std::string read = read_line(name);
  std::string expected = R"({"ok":true,"value":[{"data":{"$b64":")";
  ombrail::base64_append(expected, bytes.data(), bytes.size());
  expected += R"("}}]})";

  Figures raw_write_ms, raw_read_ms, host_write_ms, host_read_ms;
  for (int run = 0; run < RUNS; ++run) {
    auto start = Clock::now();
    raw_write(raw, bytes);
    raw_write_ms.add(ms_since(start));

    start = Clock::now();
    const auto wrote = host.call(write);
    host_write_ms.add(ms_since(start));
    expect_ok(wrote, "host write");
  }
  host.expect_answer(expected.size());
  for (int run = 0; run < READS; ++run) {
    bool same = false;
    raw_read_ms.add(raw_read(raw, bytes, same));
    if (!same) die("raw read: other bytes");

    const auto start = Clock::now();
    const auto got = host.call(read);
    host_read_ms.add(ms_since(start));
    if (got != expected) die("host read: other answer");
  }
  sqlite3_close(raw);

  std::printf("asset_data: a value of %zu MiB, %d writes, %d reads   min / median / max   ratio of medians to raw\n",
              size / MIB, RUNS, READS);
  print_row("write  raw SQLite", raw_write_ms, raw_write_ms);
  print_row("write  command host", host_write_ms, raw_write_ms);
  print_row("read   raw SQLite", raw_read_ms, raw_read_ms);
  print_row("read   command host", host_read_ms, raw_read_ms, " (goal: at most 2.00)");
}

}  // namespace

void bench_blob_values(const std::filesystem::path& host_binary, const std::filesystem::path& dir) {
  if (!std::filesystem::exists(host_binary)) die(host_binary.string() + " is missing: build ombrail-command-host");
  for (std::size_t size : {20 * MIB, 50 * MIB}) bench_size(host_binary, dir, size);
}
