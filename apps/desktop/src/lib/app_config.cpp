/*
 * Finds a window's entry by exact label, scanning in table order; the first match wins.
 */
#include "lib/app_config.h"

namespace ombrail {

const WindowEntry* find_window_entry(const AppConfig& config, std::string_view label) {
  for (const auto& entry : config.windows) {
    if (entry.label == label) return &entry;
  }
  return nullptr;
}

}  // namespace ombrail
