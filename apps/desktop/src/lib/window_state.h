// The window's size and place between runs, kept in ".window-state.json".
// The place is kept only where the display server tells it; a state read
// back is fitted into the monitor the window opens on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrail {

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool maximized = false;
  bool fullscreen = false;
};

struct Area {
  int x, y, width, height;
};

// Nothing when the text is not a usable state (missing or malformed sizes).
std::optional<WindowState> read_window_state(std::string_view json_text);
std::string write_window_state(const WindowState& state);

// Shrinks the size to the monitor's work area (never below the minimum the
// area allows) and moves a place that would leave the window partly outside
// it back inside.
WindowState fit_to_monitor(WindowState state, Area monitor, int min_width, int min_height);

}  // namespace ombrail
