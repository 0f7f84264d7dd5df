// Runs the page's commands from JSON lines, for tests of the web side against
// the real native service: the same command table, wrappers, bodies and
// registry as the program, without a window.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backups/restore_backup.h"
#include "commands/app_state.h"
#include "commands/command_answer.h"
#include "commands/command_table.h"
#include "commands/page_call.h"
#include "common/large_buffer.h"
#include "database/sqlite_memory.h"

namespace {

constexpr std::string_view USAGE = R"(Usage: ombrail-command-host <data-folder> [<config-folder>]

Answers the program's commands one request at a time.

  <data-folder>    databases live in <data-folder>/db (created on first use)
  <config-folder>  holds backup.json; defaults to <data-folder>/config

Each line on standard input is one request:
  {"cmd": "<command name>", "args": {<arguments by name>}}
Each request gets exactly one line on standard output, in order:
  {"ok": true, "value": <answer>}
  {"ok": false, "error": <rejection>}
The rejection is the command's error object {"code": ..., "message": ...}, or
the shell's text for a missing or mistyped argument, an unknown command
("Command <name> not found") or a line that is not such a request (the same
text as the program's window gives).
Blank lines are skipped. The host ends at the end of its input.
At start, as the program does, a restore staged by backup_restore in an
earlier session takes its database's place.
)";

// Standard input one line at a time. A request carrying a research PDF as
// base64 runs to many megabytes: it is read in large blocks, kept as they
// are, and joined once at the line's final size, instead of growing by
// repeated reallocation.
class LineReader {
 public:
  // The next line without its newline; false once the input has ended.
  bool next(std::string& line) {
    std::vector<std::string> pieces;  // what the line holds from earlier blocks
    for (;;) {
      const char* begin = block_.data() + start_;
      const std::size_t left = block_.size() - start_;
      if (const void* newline = left > 0 ? std::memchr(begin, '\n', left) : nullptr) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - begin);
        join(line, pieces, std::string_view(begin, length));
        start_ += length + 1;
        return true;
      }
      if (left > 0) {
        if (start_ == 0) {
          pieces.push_back(std::move(block_));
        } else {
          pieces.emplace_back(begin, left);
        }
      }
      if (!refill()) {
        if (pieces.empty()) return false;
        join(line, pieces, {});  // a last line without its newline
        return true;
      }
    }
  }

 private:
  static constexpr std::size_t BLOCK = 1 << 20;

  static void join(std::string& line, const std::vector<std::string>& pieces, std::string_view last) {
    std::size_t size = last.size();
    for (const auto& piece : pieces) size += piece.size();
    line.clear();
    line.reserve(size);
    ombrail::advise_large_buffer(line.data(), line.capacity());
    for (const auto& piece : pieces) line += piece;
    line += last;
  }

  bool refill() {
    block_.resize(BLOCK);
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, block_.data(), BLOCK);
    } while (got < 0 && errno == EINTR);
    block_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    start_ = 0;
    return got > 0;
  }

  std::string block_;
  std::size_t start_ = 0;
};

void write_line(const ombrail::CommandAnswer& answer) {
  ombrail::write_envelope(std::cout, answer);
  std::cout << '\n' << std::flush;
}

void answer_request(const ombrail::AppState& state, std::string_view line) {
  auto call = ombrail::read_page_call(line);
  if (!call) {
    write_line(ombrail::CommandAnswer::refusal(call.error()));
    return;
  }
  const auto* entry = ombrail::find_command(call->command);
  if (entry == nullptr) {
    write_line(ombrail::CommandAnswer::refusal(ombrail::command_not_found(call->command)));
    return;
  }
  ombrail::CommandAnswer answer = ombrail::run_command(*entry, state, call->args);
  write_line(answer);
  // Its text, once written, is the memory of the next large answer.
  ombrail::keep_text(std::move(answer.json));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << USAGE;
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::cerr << USAGE;
    return 2;
  }
  const std::filesystem::path data = argv[1];
  const std::filesystem::path config = argc == 3 ? std::filesystem::path(argv[2]) : data / "config";

  ombrail::advise_sqlite_large_values();
  // As the program does at start, before any command: a restore staged by
  // an earlier session takes its database's place now.
  ombrail::finish_pending_restores(data / "db", std::cerr);
  const ombrail::AppState state = ombrail::make_app_state(data, config);

  std::ios::sync_with_stdio(false);
  // Pipes of 64 KiB pass a large value in many small turns; a larger pipe
  // (where the system allows it, and where the streams are pipes) in few.
  for (int stream : {STDIN_FILENO, STDOUT_FILENO}) ::fcntl(stream, F_SETPIPE_SZ, 1 << 20);
  LineReader input;
  std::string line;
  while (input.next(line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    answer_request(state, line);
  }
  return 0;
}
