// What the program's code asks of the platform layer (the window toolkit and
// its web view). The platform implements it; nothing here names a toolkit, so
// the program's code is testable without a display and another platform
// could take its place.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_answer.h"
#include "lib/access_control.h"
#include "lib/app_config.h"
#include "menu/menu_model.h"

namespace ombrail {

// Gives a call's answer to the page. Called once, on the main thread.
using Reply = std::function<void(const CommandAnswer& answer)>;

struct WindowCallbacks {
  // Every navigation of the window; false cancels it.
  std::function<bool(std::string_view address)> navigation;
  // A call of the page: its message text, who sent it and how to answer.
  std::function<void(std::string_view message, const Caller& caller, Reply reply)> message;
  // A call whose large values come as bytes (commands/call_frame.h), from a
  // page the platform took as the program's own; the frame is only read
  // before this returns.
  std::function<void(std::span<const std::uint8_t> frame, const Caller& caller, Reply reply)> frame;
  // The user asks to close the window; false keeps it open for now (the page
  // was told and closes it itself).
  std::function<bool()> close_requested;
  // The page asks for a new window (`link_clicked`: by a link the user
  // clicked); the platform never opens one itself.
  std::function<void(std::string_view address, bool link_clicked)> new_window;
  // A new document replaced the page, or the page's process ended: what the
  // old page listened to goes with it.
  std::function<void()> page_replaced;
};

struct WindowPlan {
  const WindowEntry* entry;
  std::string start_url;                  // the page the window opens
  std::vector<std::string> page_origins;  // origins whose pages get the bridge
  std::filesystem::path web_data_folder;    // the page's storage, kept across runs
  std::filesystem::path window_state_file;  // size, place, maximised, full screen
  WindowCallbacks callbacks;
};

class ShellHost {
 public:
  virtual ~ShellHost() = default;

  // Any thread: runs `task` on the main thread, from the event loop.
  virtual void post_to_main(std::function<void()> task) = 0;

  // The rest runs on the main thread.
  virtual Result<void, std::string> open_window(WindowPlan plan) = 0;
  // Calls the page's event function with the event's name and payload.
  virtual void emit_to_page(std::string_view event, std::string_view payload_json) = 0;
  virtual void focus_main_window() = 0;
  virtual void destroy_window() = 0;
  // The window's own full screen, asked by the page (focus mode): the web
  // view's full screen would take Escape, f and F from the writer. It is not
  // kept as the window's saved state.
  virtual void set_fullscreen(bool fullscreen) = 0;
  // Ends the event loop; the program then starts again, with no arguments.
  virtual void request_restart() = 0;
  // Opens an address with the system's handler; false when none took it.
  virtual bool open_external(std::string_view url) = 0;
  // The system's folder picker; `done` gets the chosen path or nothing.
  virtual void pick_folder(std::string_view title, std::function<void(std::optional<std::string>)> done) = 0;
  // Shows `menu` as the window's menu bar in place of the one shown;
  // `activated` gets the id of each item the user chooses.
  virtual void set_menu_bar(std::shared_ptr<const MenuNode> menu, std::function<void(const std::string& id)> activated) = 0;
};

}  // namespace ombrail
