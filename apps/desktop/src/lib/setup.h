// The one-time setup, run on the main thread once the event loop is ready:
// staged restores are put in place, the shared state is registered and the
// window main is opened with its navigation filter.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "lib/app_config.h"
#include "lib/blocking_pool.h"
#include "lib/bridge.h"
#include "lib/shell_host.h"

namespace ombrail {

struct SetupFolders {
  std::filesystem::path data;    // databases in "db", the page's storage in "web"
  std::filesystem::path config;  // backup.json, .window-state.json, .menu-bar.json
};

// The program's folders under the XDG base folders; nothing when they cannot
// be resolved.
std::optional<SetupFolders> resolve_folders();

// Returns the bridge that answers the page; an error aborts the start.
Result<std::unique_ptr<Bridge>, std::string> setup_app(const AppConfig& config, ShellHost& host, BlockingPool& pool,
                                                       const std::optional<SetupFolders>& folders);

}  // namespace ombrail
