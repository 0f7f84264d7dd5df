// The native end of the page's calls. Every call is checked against the
// access-control tables, then goes to a shell facility ("plugin:…") or to
// `invoke_handler`, which answers `app_info` at once and runs every other
// command's body on the blocking pool, its answer coming back through the
// main loop. Events go the other way, to the page's listeners.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/app_state.h"
#include "commands/command_answer.h"
#include "commands/command_table.h"
#include "commands/page_call.h"
#include "lib/access_control.h"
#include "lib/app_config.h"
#include "lib/blocking_pool.h"
#include "lib/shell_host.h"

namespace ombrail {

struct InvokeRequest {
  std::string command;
  nlohmann::json args;  // an object whose keys are the argument names
  Caller caller;
  Reply reply;
};

// A shell facility's command: its arguments, the scope of its grant, and how to answer.
using FacilityHandler = std::function<void(const nlohmann::json& args, GrantScope scope, Reply reply)>;

// The event the page listens to when it wants a say before the window closes.
inline constexpr std::string_view CLOSE_REQUESTED_EVENT = "close-requested";

// The event that tells the page an address could not be opened outside.
inline constexpr std::string_view EXTERNAL_FAILED_EVENT = "external-failed";

// {"os":"linux","version":"<version>"}
CommandAnswer app_info(const AppConfig& config);

// Finds a command's entry by name (the program's table: find_command).
using CommandLookup = const CommandEntry* (*)(std::string_view name);

class Bridge {
 public:
  Bridge(const AppConfig& config, ShellHost& host, AppState state, BlockingPool& pool,
         CommandLookup lookup = &find_command);

  // A message of the page: the JSON text {"cmd": <name>, "args": {…}}.
  void handle_message(std::string_view message, const Caller& caller, Reply reply);

  // The same for a call that carries its large values as bytes.
  void handle_frame(std::span<const std::uint8_t> frame, const Caller& caller, Reply reply);

  // One call: access check, then facility or command.
  void call(InvokeRequest request);

  // True when the name is one of the program's commands and the call is taken
  // (answered now for app_info, later for the others); false otherwise.
  bool invoke_handler(InvokeRequest& request);

  // Adds or replaces the handler of a facility command ("plugin:deep-link|get_current").
  void add_facility(std::string key, FacilityHandler handler);

  // Sends an event to the page when it listens to it.
  void emit(std::string_view event, const nlohmann::json& payload);

  // The window's close button: false when the page was asked first.
  bool close_requested();

  // A new window asked for by the page (new_window_action): an https link
  // goes to the system's browser; any other clicked link, or an opener that
  // fails, is told to the page as EXTERNAL_FAILED_EVENT.
  void new_window_requested(std::string_view address, bool link_clicked);

  // The page is gone: its listeners and a pending close request go too.
  void page_replaced();

  const AppState& state() const { return state_; }

 private:
  void add_own_facilities();

  const AppConfig& config_;
  ShellHost& host_;
  AppState state_;
  BlockingPool& pool_;
  CommandLookup lookup_;
  std::map<std::string, FacilityHandler, std::less<>> facilities_;
  std::map<std::string, std::set<long long>, std::less<>> listeners_;  // event -> listener ids
  long long next_listener_ = 1;
  bool close_pending_ = false;
};

}  // namespace ombrail
