/*
 * Brings the program up in a fixed order: folders, pending restores, bridge, then the window whose
 * callbacks lead back to that bridge. resolve_folders runs beforehand and its result is passed in,
 * so an unresolved folder is reported here as a failed start. Each failure returns its text, and a
 * bridge already built is destroyed on the way out.
 */
#include "lib/setup.h"

#include <iostream>

#include "backups/restore_backup.h"
#include "lib/navigation.h"
#include "paths/app_folders.h"

namespace ombrail {

std::optional<SetupFolders> resolve_folders() {
  auto data = app_data_folder();
  auto config = app_config_folder();
  // Both folders or neither: the callers of this result never have to deal with half a set.
  if (!data || !config) return std::nullopt;
  return SetupFolders{*data, *config};
}

Result<std::unique_ptr<Bridge>, std::string> setup_app(const AppConfig& config, ShellHost& host, BlockingPool& pool,
                                                       const std::optional<SetupFolders>& folders) {
  if (!folders) return unexpected(std::string("dossier des données introuvable"));
  const auto databases_folder = folders->data / "db";

  // No connection can exist yet, so the swap never races one of ours.
  finish_pending_restores(databases_folder, std::cerr);

  auto bridge = std::make_unique<Bridge>(config, host, make_app_state(folders->data, folders->config), pool);

  const WindowEntry* entry = find_window_entry(config, "main");
  if (entry == nullptr) return unexpected(std::string("window not found"));
  // The callbacks keep this plain pointer. Returning the unique_ptr moves ownership but not the
  // Bridge itself, so the pointer stays valid as long as the caller keeps the bridge; it must
  // outlive the window's callbacks.
  Bridge* calls = bridge.get();
  // A development build shows the development page server's page instead.
  std::vector<std::string> page_origins{std::string(ASSET_ORIGIN)};
  std::string start_url = std::string(ASSET_ORIGIN) + "/" + std::string(entry->url);
  if (!config.dev_url.empty()) {
    // The development origin is added to the list, not put in place of the asset origin, so pages
    // of both get the bridge. Only the start address is replaced.
    page_origins.push_back(url_origin(config.dev_url));
    start_url = std::string(config.dev_url);
  }
  WindowPlan plan{entry,
                  std::move(start_url),
                  std::move(page_origins),
                  folders->data / "web",
                  folders->config / ".window-state.json",
                  {
                      .navigation = [](std::string_view address) { return navigation_filter(address); },
                      .message = [calls](std::string_view message, const Caller& caller,
                                         Reply reply) { calls->handle_message(message, caller, std::move(reply)); },
                      .frame = [calls](std::span<const std::uint8_t> frame, const Caller& caller,
                                       Reply reply) { calls->handle_frame(frame, caller, std::move(reply)); },
                      .close_requested = [calls] { return calls->close_requested(); },
                      .new_window = [calls](std::string_view address,
                                            bool link_clicked) { calls->new_window_requested(address, link_clicked); },
                      .page_replaced = [calls] { calls->page_replaced(); },
                  }};
  // The window is opened last because its callbacks may use the bridge, which has to be complete
  // by then.
  auto opened = host.open_window(std::move(plan));
  if (!opened) return unexpected(std::move(opened).error());
  return bridge;
}

}  // namespace ombrail
