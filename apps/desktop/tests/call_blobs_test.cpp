#include <gtest/gtest.h>

#include "commands/call_blobs.h"

namespace ombrail {
namespace {

struct Case {
  const char* text;
  const char* cut_text;  // "" when nothing is cut
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> blobs;
};

TEST(CutBlobs, CutsOnlyTheStringsOfB64Members) {
  const Case cases[] = {
      {R"j({"cmd":"db_batch","args":{"name":"n","statements":[{"sql":"INSERT INTO t VALUES (?, ?)","params":["x",{"$b64":"AAEC"}]}]}})j",
       R"j({"cmd":"db_batch","args":{"name":"n","statements":[{"sql":"INSERT INTO t VALUES (?, ?)","params":["x",{"$b64":""}]}]}})j",
       {{4, {0, 1, 2}}}},
      // Blanks around the colon, two blobs, an empty one.
      {R"j([{"$b64" :  "Bw=="}, {"$b64":""}, {"$b64":"AAE="}])j", R"j([{"$b64" :  ""}, {"$b64":""}, {"$b64":""}])j",
       {{0, {7}}, {1, {}}, {2, {0, 1}}}},
      // The key's text inside another string is not a key.
      {R"j({"sql":"SELECT '\"$b64\":\"AAEC\"'","params":[]})j", "", {}},
      // "$b64" as a value, then a string: not a member.
      {R"j(["$b64","AAEC"])j", "", {}},
      // Not canonical base64, or escaped: left for the reader to refuse or take.
      {R"j([{"$b64":"AB=="},{"$b64":"AA\u003d\u003d"},{"$b64":"A A="}])j", "", {}},
      // Another key spelling, and a number as the member's value.
      {R"j([{"$B64":"AAEC"},{"$b64x":"AAEC"},{"$b64":12}])j", "", {}},
      // A backslash just before the closing quote of an earlier string.
      {R"j(["a\\",{"$b64":"AAEC"}])j", R"j(["a\\",{"$b64":""}])j", {{1, {0, 1, 2}}}},
      // An unfinished text stops the scan.
      {R"j([{"$b64":"AAEC)j", "", {}},
  };
  for (const auto& c : cases) {
    const auto cut = cut_blobs(c.text);
    EXPECT_EQ(cut.text, c.cut_text) << c.text;
    ASSERT_EQ(cut.blobs.size(), c.blobs.size()) << c.text;
    for (std::size_t i = 0; i < c.blobs.size(); ++i) {
      EXPECT_EQ(cut.blobs[i].ordinal, c.blobs[i].first) << c.text;
      EXPECT_EQ(cut.blobs[i].bytes, c.blobs[i].second) << c.text;
    }
  }
}

}  // namespace
}  // namespace ombrail
