#include "commands/page_call.h"

#include <gtest/gtest.h>

namespace ombrail {
namespace {

// A call whose `args.v` is `levels` arrays inside one another.
std::string nested_call(int levels) {
  return R"({"cmd":"db_size","args":{"v":)" + std::string(levels, '[') + std::string(levels, ']') + "}}";
}

TEST(PageCall, ReadsCallsAndRefusesOtherLines) {
  auto call = read_page_call(R"({"cmd":"db_size","args":{"name":"notes"}})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->command, "db_size");
  EXPECT_EQ(call->args, nlohmann::json({{"name", "notes"}}));
  auto bare = read_page_call(R"({"cmd":"app_info"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->args, nlohmann::json::object());

  const std::string refused[] = {
      "not json", "", R"({"args":{}})", R"({"cmd":7})", R"(["db_size"])", "{\"cmd\":\"db_size\"}\xff",
      // A value nested this deep ended the host through the stack; it is refused
      // before it is built.
      nested_call(100000), nested_call(MAX_CALL_DEPTH - 1),
  };
  for (const auto& line : refused) {
    auto got = read_page_call(line);
    ASSERT_FALSE(got) << line.substr(0, 40);
    EXPECT_EQ(got.error(), R"(invalid call: expected {"cmd": <name>, "args": {…}})");
  }
  // The call's own object and `args` are two levels: this is the deepest line taken.
  EXPECT_TRUE(read_page_call(nested_call(MAX_CALL_DEPTH - 2)));
}

}  // namespace
}  // namespace ombrail
