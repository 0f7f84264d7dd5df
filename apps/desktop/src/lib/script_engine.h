// Settings of the web view's script engine, which its processes read from
// the environment they inherit from the program.
#pragma once

#include <string_view>

namespace ombrail {

struct EngineSetting {
  std::string_view name;
  std::string_view value;
};

// The engine starts a full collection on a timer that runs sooner the more
// was allocated since the last one: a writer typing into a long text allocates
// enough for one every 1.3 s, each holding the page 12-15 ms, longer than a
// frame's slack, so a key now and then waits a frame. Without the timer the
// engine collects when its young generation fills, in pauses of a few
// milliseconds, and fully when the old one has grown enough.
inline constexpr EngineSetting SCRIPT_ENGINE_SETTINGS[] = {
    {"JSC_percentCPUPerMBForFullTimer", "0"},
};

// Sets each setting in this process's environment, before any web process
// starts; a value already there (a run that compares settings) is kept.
void apply_script_engine_settings();

}  // namespace ombrail
