// The updater facility of the page:
//   "plugin:updater|check" {} answers null, or the newer release as
//     {"rid", "currentVersion", "version", "notes", "date"};
//   "plugin:updater|download_and_install" {"rid"} downloads, verifies and
//     installs it, sending the event "updater-progress" as it goes
//     ({"rid", "event": "Started", "data": {"contentLength"}},
//      {"rid", "event": "Progress", "data": {"chunkLength"}},
//      {"rid", "event": "Finished"}); on success the program starts again,
//     now the installed version.
// The network and the installer run on the blocking pool.
#pragma once

#include "lib/blocking_pool.h"
#include "lib/bridge.h"
#include "lib/resource_table.h"
#include "lib/shell_host.h"
#include "updater/updater.h"

namespace ombrail {

inline constexpr std::string_view UPDATER_PROGRESS_EVENT = "updater-progress";

// The built-in settings: endpoint, key, version and installer of the
// configuration; the package is kept in the temporary folder while it installs.
UpdaterSettings updater_settings(const AppConfig& config);

struct UpdaterContext;

// Adds the two commands to the bridge. Destroying it (when the event loop has
// ended) makes a check or an install still running give up: nothing is
// downloaded or installed for a program whose window is gone.
class UpdaterFacility {
 public:
  UpdaterFacility(Bridge& bridge, ShellHost& host, BlockingPool& pool, ResourceTable& resources,
                  UpdaterSettings settings);
  ~UpdaterFacility();
  UpdaterFacility(const UpdaterFacility&) = delete;
  UpdaterFacility& operator=(const UpdaterFacility&) = delete;

 private:
  std::shared_ptr<UpdaterContext> context_;
};

}  // namespace ombrail
