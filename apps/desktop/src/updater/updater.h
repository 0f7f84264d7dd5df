// The program's self-update: the release manifest is read from the built-in
// endpoint, a newer release is offered, and installing downloads its package,
// checks its signature against the built-in key and gives the verified bytes,
// and only them, to the installer. Runs on a blocking thread; no window code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "error/command_error.h"
#include "updater/update_manifest.h"

namespace ombrail {

struct UpdaterSettings {
  std::string endpoint;         // https address of the manifest
  std::string public_key;       // base64 of the key file; empty: every package is refused
  std::string current_version;  // the running program's
  std::string target{UPDATE_TARGET};
  std::string installer;  // command words; the package's path is added last
  std::filesystem::path download_folder;  // a private folder for the package is made inside
  std::string ca_file;    // certificates trusted instead of the system's (tests)
};

struct UpdateProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> chunk;
  std::function<void()> finished;
};

// Asked while the work runs: true when the program is ending, so that nothing
// is downloaded or installed once its window is gone.
using UpdateCancelled = std::function<bool()>;

// The manifest's release when it is newer than the running version, else nothing.
CommandResult<std::optional<UpdateRelease>> check_for_update(const UpdaterSettings& settings,
                                                             const UpdateCancelled& cancelled = {});

// Downloads the release's package, verifies it and runs the installer. Any
// refusal or failure is an error and nothing is installed.
CommandResult<void> download_and_install(const UpdaterSettings& settings, const UpdateRelease& release,
                                         const UpdateProgress& progress, const UpdateCancelled& cancelled = {});

}  // namespace ombrail
