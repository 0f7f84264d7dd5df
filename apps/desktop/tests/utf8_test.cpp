#include "common/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace ombrail {
namespace {

TEST(IsValidUtf8, StrictForms) {
  const std::string valid[] = {"", "plain", "é€", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", std::string("a\0b", 3)};
  for (const auto& bytes : valid) EXPECT_TRUE(is_valid_utf8(bytes)) << bytes;
  const std::string invalid[] = {
      "\xFF",          // never a UTF-8 byte
      "\xC3",          // truncated
      "\xE2\x82",      // truncated
      "\x80",          // lone continuation
      "\xC0\x80",      // overlong NUL
      "\xE0\x80\x80",  // overlong
      "\xED\xA0\x80",  // surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
  };
  for (const auto& bytes : invalid) EXPECT_FALSE(is_valid_utf8(bytes));
}

}  // namespace
}  // namespace ombrail
