/*
 * Reads, writes and adjusts the saved window geometry as plain values, without touching a window.
 * Text that read_window_state accepts becomes a WindowState, which fit_to_monitor can then bring
 * within a given area. Bad sizes reject the whole state, while a bad place or flag only loses that
 * part.
 */
#include "lib/window_state.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/json_text.h"

namespace ombrail {

namespace {

std::optional<int> int_member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  auto value = it->get<long long>();
  // The range is checked before narrowing to int, and it keeps later sums of place and size far
  // from overflow.
  if (value < -100000 || value > 100000) return std::nullopt;
  return static_cast<int>(value);
}

bool bool_member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::optional<WindowState> read_window_state(std::string_view json_text) {
  auto json = nlohmann::json::parse(json_text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  auto width = int_member(json, "width");
  auto height = int_member(json, "height");
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  WindowState state{*width, *height, int_member(json, "x"), int_member(json, "y"), false, false};
  // A place needs both coordinates; one alone is dropped, and the size is kept.
  if (!state.x || !state.y) state.x = state.y = std::nullopt;
  state.maximized = bool_member(json, "maximized");
  state.fullscreen = bool_member(json, "fullscreen");
  return state;
}

std::string write_window_state(const WindowState& state) {
  nlohmann::ordered_json json;
  json["width"] = state.width;
  json["height"] = state.height;
  if (state.x && state.y) {
    json["x"] = *state.x;
    json["y"] = *state.y;
  }
  json["maximized"] = state.maximized;
  json["fullscreen"] = state.fullscreen;
  return write_json(json, 2) + "\n";
}

WindowState fit_to_monitor(WindowState state, Area monitor, int min_width, int min_height) {
  // On an area 640 wide, a minimum of 800 is lowered to 640, since std::clamp needs its lower
  // bound not above its upper one.
  state.width = std::clamp(state.width, std::min(min_width, monitor.width), monitor.width);
  state.height = std::clamp(state.height, std::min(min_height, monitor.height), monitor.height);
  if (state.x && state.y) {
    // Uses the width already fitted: on an area from 0 to 1920, a window 1200 wide at 1500 moves
    // to 720.
    state.x = std::clamp(*state.x, monitor.x, monitor.x + monitor.width - state.width);
    state.y = std::clamp(*state.y, monitor.y, monitor.y + monitor.height - state.height);
  }
  return state;
}

}  // namespace ombrail
