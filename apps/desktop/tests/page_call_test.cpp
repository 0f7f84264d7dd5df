#include "commands/page_call.h"

#include <gtest/gtest.h>

#include "database/sql_value.h"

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

TEST(PageCall, BlobsArriveDecodedWhereTheirStringsWere) {
  auto call = read_page_call(
      R"j({"cmd":"db_batch","args":{"name":"n","statements":[)j"
      R"j({"sql":"SELECT '{\"$b64\":\"AAEC\"}', ?, ?, ?","params":["AAEC",{"$b64":"AAEC"},{"$b64":""}]},)j"
      R"j({"sql":"SELECT ?","params":[{"$b64":"AB=="}]}]}})j");
  ASSERT_TRUE(call);
  const auto& statements = call->args["statements"];
  // Texts stay texts, also one spelling a blob object inside the SQL.
  EXPECT_EQ(statements[0]["sql"], R"(SELECT '{"$b64":"AAEC"}', ?, ?, ?)");
  auto first = parse_batch_entry(statements[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->params, (std::vector<SqlValue>{std::string("AAEC"), Blob{{0, 1, 2}}, Blob{}}));
  // Base64 that is not canonical reaches the value reader, which refuses it as before.
  auto second = parse_batch_entry(statements[1]);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "BLOB : base64 invalide");
}

}  // namespace
}  // namespace ombrail
