/*
 * Each page call takes one path here: `handle_message` or `handle_frame` decodes it, `call` checks
 * access, then a "plugin:" name goes to a handler in `facilities_` and other names go to
 * `invoke_handler`. Commands run on the pool and their answers are posted back to the main loop,
 * while facility handlers run directly in the caller's thread. The listener sets filled by
 * `plugin:event|listen` decide whether `emit` sends anything and whether `close_requested` holds
 * the window open. Those maps and the close flag have no lock, so everything except the pool jobs
 * is meant for one thread.
 */
#include "lib/bridge.h"

#include <iostream>
#include <system_error>

#include "commands/backup_commands.h"
#include "commands/call_frame.h"
#include "lib/navigation.h"

namespace ombrail {

namespace {

// One call on the blocking pool. If its job ends without giving an answer
// (dropped, or its thread never started), the answer is "tâche interrompue".
class PendingCall {
 public:
  PendingCall(ShellHost& host, std::string command, Reply reply)
      : host_(host), command_(std::move(command)), reply_(std::move(reply)) {}
  // Runs when the last `shared_ptr` to the call goes, on whichever thread that happens;
  // `answered_` prevents a second answer after `finish`.
  ~PendingCall() {
    if (!answered_) deliver(CommandAnswer::error(task_interrupted()));
  }
  // A copy would answer the same call again from its own destructor.
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;

  void finish(CommandAnswer answer) {
    // Set before delivering, so the destructor stays silent once `deliver` has moved `reply_`
    // away.
    answered_ = true;
    deliver(std::move(answer));
  }

 private:
  void deliver(CommandAnswer answer) {
    // Must be worked out before the capture below moves `answer` away.
    bool restart = answer_requests_restart(command_, answer);
    // The closure owns the reply and the answer, because this object may be gone before the main
    // loop runs it. Only the host is held by reference and has to outlive the queue.
    host_.post_to_main([&host = host_, reply = std::move(reply_), answer = std::move(answer), restart] {
      // The restored database is put in place by the next start.
      if (restart) host.request_restart();
      reply(answer);
    });
  }

  ShellHost& host_;
  std::string command_;
  Reply reply_;
  bool answered_ = false;
};

}  // namespace

CommandAnswer app_info(const AppConfig& config) {
  nlohmann::ordered_json info;
  info["os"] = "linux";
  info["version"] = config.version;
  return CommandAnswer::success(info);
}

// `config`, `host` and `pool` are held by reference and must outlive the bridge. The handlers
// added here capture `this`, so the bridge must also stay at one address while they can be called.
Bridge::Bridge(const AppConfig& config, ShellHost& host, AppState state, BlockingPool& pool, CommandLookup lookup)
    : config_(config), host_(host), state_(std::move(state)), pool_(pool), lookup_(lookup) {
  add_own_facilities();
}

void Bridge::handle_message(std::string_view message, const Caller& caller, Reply reply) {
  auto page_call = read_page_call(message);
  if (!page_call) {
    reply(CommandAnswer::refusal(page_call.error()));
    return;
  }
  call({std::move(page_call->command), std::move(page_call->args), caller, std::move(reply)});
}

void Bridge::handle_frame(std::span<const std::uint8_t> frame, const Caller& caller, Reply reply) {
  auto page_call = read_call_frame(frame);
  if (!page_call) {
    reply(CommandAnswer::refusal(page_call.error()));
    return;
  }
  call({std::move(page_call->command), std::move(page_call->args), caller, std::move(reply)});
}

void Bridge::call(InvokeRequest request) {
  // Checked before any lookup, so a caller without access gets the check's error even for a name
  // nobody handles.
  auto access = check_access(config_, request.command, request.caller);
  if (!access) {
    request.reply(CommandAnswer::refusal(access.error()));
    return;
  }
  // The prefix alone decides: an unknown "plugin:" name is refused here and never tried as a
  // command.
  if (request.command.starts_with("plugin:")) {
    auto facility = facilities_.find(request.command);
    if (facility == facilities_.end()) {
      request.reply(CommandAnswer::refusal(command_not_found(request.command)));
      return;
    }
    facility->second(request.args, *access, std::move(request.reply));
    return;
  }
  // The reply is still usable after a false result, since `invoke_handler` moves it only once an
  // entry is found.
  if (!invoke_handler(request)) request.reply(CommandAnswer::refusal(command_not_found(request.command)));
}

bool Bridge::invoke_handler(InvokeRequest& request) {
  const std::string& name = request.command;
  // Names outside 7 to 17 characters are turned away before the lookup: `app_info` has 8 and
  // passes, a name of 18 fails even with an entry in the table. Adding a longer or shorter command
  // means widening this range.
  if (name.size() < 7 || name.size() > 17) return false;
  if (name == "app_info") {
    request.reply(app_info(config_));
    return true;
  }
  const CommandEntry* entry = lookup_(name);
  if (entry == nullptr) return false;

  auto pending = std::make_shared<PendingCall>(host_, name, std::move(request.reply));
  try {
    // The job gets its own copy of `state` and takes over the arguments, but `entry` stays a raw
    // pointer, so the table behind `lookup_` must outlive the queued jobs.
    pool_.submit([pending, entry, state = state_, args = std::move(request.args)]() mutable {
      pending->finish(run_command(*entry, state, args));
    });
  } catch (const std::system_error&) {
    // The job was dropped; `pending` answers "tâche interrompue" when it goes.
  }
  // True even when the submit failed: `pending` already owns the reply, and false would make
  // `call` use a moved-from one.
  return true;
}

void Bridge::add_facility(std::string key, FacilityHandler handler) { facilities_[std::move(key)] = std::move(handler); }

void Bridge::emit(std::string_view event, const nlohmann::json& payload) {
  auto it = listeners_.find(event);
  // `unlisten` leaves an empty set behind, so an event can have an entry and still no listener.
  if (it == listeners_.end() || it->second.empty()) return;
  host_.emit_to_page(event, write_json(payload));
}

bool Bridge::close_requested() {
  auto it = listeners_.find(CLOSE_REQUESTED_EVENT);
  // A second request while the page is still busy closes at once.
  if (close_pending_ || it == listeners_.end() || it->second.empty()) return true;
  close_pending_ = true;
  host_.emit_to_page(CLOSE_REQUESTED_EVENT, "null");
  return false;
}

void Bridge::new_window_requested(std::string_view address, bool link_clicked) {
  switch (new_window_action(address, link_clicked)) {
    case NewWindowAction::drop:
      std::cerr << "nouvelle fenêtre refusée : " << address_for_log(address) << std::endl;
      return;
    case NewWindowAction::open_external:
      if (host_.open_external(address)) return;
      // The opener failed: leaves the switch for the event below, as a refusal does.
      break;
    case NewWindowAction::refuse:
      break;
  }
  emit(EXTERNAL_FAILED_EVENT, nullptr);
}

void Bridge::page_replaced() {
  // `next_listener_` keeps counting, so a late `unlisten` from the old page cannot match a
  // listener of the new one.
  listeners_.clear();
  // Left set, it would let the new page's first close request through without asking that page.
  close_pending_ = false;
}

// Arguments arrive untyped from the page, and `get` throws on a wrong type, so handlers test the
// type before they read a value.
void Bridge::add_own_facilities() {
  add_facility("plugin:event|listen", [this](const nlohmann::json& args, GrantScope, Reply reply) {
    if (!args.is_object() || !args.contains("event") || !args["event"].is_string()) {
      reply(CommandAnswer::refusal("invalid args `event` for command `listen`: expected a string"));
      return;
    }
    long long id = next_listener_++;
    listeners_[args["event"].get<std::string>()].insert(id);
    reply(CommandAnswer::success(nlohmann::json(id)));
  });
  // Answers null for an unknown id or malformed arguments too, so unsubscribing twice is no error.
  add_facility("plugin:event|unlisten", [this](const nlohmann::json& args, GrantScope, Reply reply) {
    if (args.is_object() && args.contains("event") && args["event"].is_string() && args.contains("eventId") &&
        args["eventId"].is_number_integer()) {
      auto it = listeners_.find(args["event"].get<std::string>());
      if (it != listeners_.end()) it->second.erase(args["eventId"].get<long long>());
    }
    reply(CommandAnswer::success(nlohmann::json(nullptr)));
  });
  add_facility("plugin:window|destroy", [this](const nlohmann::json&, GrantScope, Reply reply) {
    reply(CommandAnswer::success(nlohmann::json(nullptr)));
    host_.destroy_window();
  });
  add_facility("plugin:window|set_fullscreen", [this](const nlohmann::json& args, GrantScope, Reply reply) {
    if (!args.is_object() || !args.contains("fullscreen") || !args["fullscreen"].is_boolean()) {
      reply(CommandAnswer::refusal("invalid args `fullscreen` for command `set_fullscreen`: expected a boolean"));
      return;
    }
    host_.set_fullscreen(args["fullscreen"].get<bool>());
    reply(CommandAnswer::success(nlohmann::json(nullptr)));
  });
  add_facility("plugin:process|restart", [this](const nlohmann::json&, GrantScope, Reply reply) {
    reply(CommandAnswer::success(nlohmann::json(nullptr)));
    host_.request_restart();
  });
  add_facility("plugin:opener|open_url", [this](const nlohmann::json& args, GrantScope scope, Reply reply) {
    if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) {
      reply(CommandAnswer::refusal("invalid args `url` for command `open_url`: expected a string"));
      return;
    }
    auto url = args["url"].get<std::string>();
    // Access to the command is not enough: the address must also fit the scope that `check_access`
    // returned for this call.
    if (!url_in_scope(url, scope)) {
      reply(CommandAnswer::refusal("Not allowed to open url " + url));
      return;
    }
    if (!host_.open_external(url)) {
      reply(CommandAnswer::refusal("Failed to open url " + url));
      return;
    }
    reply(CommandAnswer::success(nlohmann::json(nullptr)));
  });
  add_facility("plugin:dialog|open", [this](const nlohmann::json& args, GrantScope, Reply reply) {
    const nlohmann::json* options = args.is_object() && args.contains("options") ? &args["options"] : nullptr;
    // A flag of another type is no flag; it must not throw out of the main loop.
    auto flag = [options](const char* key) {
      // Comparing with `true` accepts only a JSON boolean, so 1 or "true" counts as unset.
      // `contains` comes first because `[]` on a const object requires the key to exist.
      return options && options->is_object() && options->contains(key) && (*options)[key] == true;
    };
    bool folder = flag("directory");
    bool multiple = flag("multiple");
    if (!folder || multiple) {
      reply(CommandAnswer::refusal("only the choice of one folder is supported"));
      return;
    }
    std::string title;
    // `options` cannot be null here, since `folder` is true only when it points to an object.
    if (options->contains("title") && (*options)["title"].is_string()) title = (*options)["title"].get<std::string>();
    // The callback takes only the reply, as `options` points into `args`, which belongs to the
    // caller. No path is answered as a success with null, not as a refusal.
    host_.pick_folder(title, [reply = std::move(reply)](std::optional<std::string> path) {
      reply(CommandAnswer::success(path ? nlohmann::json(*path) : nlohmann::json(nullptr)));
    });
  });
}

}  // namespace ombrail
