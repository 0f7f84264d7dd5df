// Runs the page's commands from JSON lines, for tests of the web side against
// the real native service: the same command table, wrappers, bodies and
// registry as the program, without a window.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backups/restore_backup.h"
#include "commands/app_state.h"
#include "commands/command_answer.h"
#include "commands/command_table.h"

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
("Command <name> not found") or a line that is not such a request.
Blank lines are skipped. The host ends at the end of its input.
At start, as the program does, a restore staged by backup_restore in an
earlier session takes its database's place.
)";

void write_line(bool ok, const std::string& json) {
  std::cout << (ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)") << json << "}\n" << std::flush;
}

// The parser's message quotes the bytes it stopped at, which need not be
// UTF-8: the refusal is written the way every answer is, never throwing.
void refuse(const std::string& text) { write_line(false, ombrail::CommandAnswer::refusal(text).json); }

void answer_request(const ombrail::AppState& state, const std::string& line) {
  nlohmann::json request;
  try {
    request = nlohmann::json::parse(line);
  } catch (const nlohmann::json::exception& error) {
    refuse(std::string("invalid request: ") + error.what());
    return;
  }
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    refuse("invalid request: expected {\"cmd\": <string>, \"args\": <object>}");
    return;
  }
  const auto& name = request["cmd"].get_ref<const std::string&>();
  const auto* entry = ombrail::find_command(name);
  if (entry == nullptr) {
    refuse("Command " + name + " not found");
    return;
  }
  const nlohmann::json args = request.contains("args") ? request["args"] : nlohmann::json::object();
  const auto answer = ombrail::run_command(*entry, state, args);
  write_line(answer.ok, answer.json);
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

  // As the program does at start, before any command: a restore staged by
  // an earlier session takes its database's place now.
  ombrail::finish_pending_restores(data / "db", std::cerr);
  ombrail::AppState state{std::make_shared<ombrail::DatabaseRegistry>(data / "db"),
                          std::make_shared<const std::filesystem::path>(config / "backup.json")};

  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    answer_request(state, line);
  }
  return 0;
}
