/*
 * Applies the script engine settings twice and checks, on the table's first entry, that an unset
 * environment variable is filled in and one that already has a value is left alone.
 */
#include "lib/script_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ombrail {
namespace {

const std::string FULL_TIMER(SCRIPT_ENGINE_SETTINGS[0].name);

TEST(ScriptEngine, SetsWhatIsMissingAndKeepsWhatIsThere) {
  unsetenv(FULL_TIMER.c_str());
  apply_script_engine_settings();
  ASSERT_NE(std::getenv(FULL_TIMER.c_str()), nullptr);
  EXPECT_EQ(std::string(std::getenv(FULL_TIMER.c_str())), std::string(SCRIPT_ENGINE_SETTINGS[0].value));

  setenv(FULL_TIMER.c_str(), "0.0003125", 1);
  apply_script_engine_settings();
  EXPECT_EQ(std::string(std::getenv(FULL_TIMER.c_str())), "0.0003125");
  unsetenv(FULL_TIMER.c_str());
}

}  // namespace
}  // namespace ombrail
