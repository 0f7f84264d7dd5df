// The platform layer: GTK 3 and WebKitGTK behind the ShellHost interface.
// Only this folder includes the toolkit's headers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "lib/asset_server.h"
#include "lib/shell_host.h"

namespace ombrail::platform {

// Tests answer the page's dialogs instead of a user: given the dialog's kind
// ("alert" or "confirm") and message, the answer, given once it shows.
using DialogAnswerHook = std::function<bool(std::string_view kind, std::string_view message)>;

struct PlatformOptions {
  bool developer_tools = false;    // the web inspector; development builds only
  bool console_to_stdout = false;  // the page's console lines on stdout (test builds)
  // Test builds that drive the page: each line read from stdin is the body
  // of an async function run in the page; its answer is printed as
  // "EVAL <json>" (or "EVAL_ERROR <message>"). The program never has this.
  bool evaluate_stdin = false;
  // Test builds: what stands for the system's handler of external addresses,
  // and the hook that answers dialogs. Empty: the real ones.
  std::function<bool(std::string_view url)> open_external;
  DialogAnswerHook answer_dialog;
  // Test builds: what stands for the folder chooser; nullopt is a cancelled choice.
  std::function<std::optional<std::string>()> pick_folder;
  // Answers every request of the web view to the program's asset origin.
  std::function<Result<AssetResponse, std::string>(std::string_view path)> serve_asset;
};

class Shell : public ShellHost {
 public:
  // Null when the toolkit cannot start (no display); `error` says why.
  static std::unique_ptr<Shell> create(int& argc, char**& argv, PlatformOptions options, std::string& error);

  // Runs the event loop; `on_ready` runs once, first, from the loop. An error
  // from it ends the loop at once. Returns when the loop ends.
  virtual Result<void, std::string> run(std::function<Result<void, std::string>()> on_ready) = 0;

  // True once request_restart has ended the loop.
  virtual bool restart_requested() const = 0;
};

}  // namespace ombrail::platform
