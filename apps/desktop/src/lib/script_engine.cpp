#include "lib/script_engine.h"

#include <cstdlib>
#include <string>

namespace ombrail {

void apply_script_engine_settings() {
  for (const auto& setting : SCRIPT_ENGINE_SETTINGS) {
    // setenv's third argument 0 keeps a value already set.
    setenv(std::string(setting.name).c_str(), std::string(setting.value).c_str(), 0);
  }
}

}  // namespace ombrail
