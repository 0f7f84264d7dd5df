#include "commands/call_frame.h"

#include <gtest/gtest.h>

#include "database/base64.h"
#include "database/sql_value.h"
#include "lib/navigation.h"

namespace ombrail {
namespace {

// A call's text, the zero byte, then `bytes`.
std::vector<std::uint8_t> frame(std::string_view text, std::vector<std::uint8_t> bytes = {}, bool separator = true) {
  std::vector<std::uint8_t> out(text.begin(), text.end());
  if (separator) out.push_back(0);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::vector<SqlValue> params_of(const PageCall& call) {
  auto entry = parse_batch_entry(call.args["statements"][0]);
  EXPECT_TRUE(entry) << entry.error().message;
  return entry ? entry->params : std::vector<SqlValue>{};
}

TEST(CallFrame, MarkedValuesTakeTheirBytesAndTheRestReadsAsTheTextWould) {
  auto call = read_call_frame(frame(
      R"j({"cmd":"db_batch","args":{"name":"n","statements":[{"sql":"SELECT ?, ?, ?, ?, ?","params":[)j"
      R"j({"$b64":{"$bytes":[2,3]}},{"$b64":{"$bytes":[0,0]}},{"$b64":"AAE="},"{\"$bytes\":[0,1]}",{"$b64":{"$bytes":[5,1]}}]}]}})j",
      {9, 8, 7, 6, 5, 4}));
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "db_batch");
  // Bytes by their place (an empty one too), base64 as ever, a text spelling a marker stays a text.
  EXPECT_EQ(params_of(*call), (std::vector<SqlValue>{Blob{{7, 6, 5}}, Blob{}, Blob{{0, 1}}, std::string(R"({"$bytes":[0,1]})"),
                                                     Blob{{4}}}));
  // A call with no bytes at all, with or without its zero byte.
  for (bool separator : {true, false}) {
    auto plain = read_call_frame(frame(R"({"cmd":"db_size","args":{"name":"n"}})", {}, separator));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->args, nlohmann::json({{"name", "n"}}));
  }
}

TEST(CallFrame, RefusesWhatIsNoCallAndBytesOutsideTheFrame) {
  const std::string not_a_call = R"(invalid call: expected {"cmd": <name>, "args": {…}})";
  const std::string outside = "invalid call: a value's bytes lie outside the call";
  const auto batch = [](std::string_view marker) {
    return R"({"cmd":"db_batch","args":{"name":"n","statements":[{"sql":"SELECT ?","params":[{"$b64":)" + std::string(marker) +
           "}]}]}}";
  };
  const std::pair<std::vector<std::uint8_t>, std::string> refused[] = {
      {frame("not json", {1, 2}), not_a_call},
      {frame(""), not_a_call},
      {frame(R"(["db_size"])"), not_a_call},
      {frame(batch(R"({"$bytes":[1,2]})"), {1, 2}), outside},
      {frame(batch(R"({"$bytes":[3,0]})"), {1, 2}), outside},
      {frame(batch(R"({"$bytes":[1,18446744073709551615]})"), {1, 2}), outside},
      // No zero byte: the bytes are part of a text that is no call.
      {frame(batch(R"({"$bytes":[0,1]})") + "x", {}, false), not_a_call},
  };
  for (const auto& [body, error] : refused) {
    auto got = read_call_frame(body);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), error);
  }
  // A marker that is not one stays an object, which the value reader refuses as before.
  for (const char* odd : {R"({"$bytes":[0]})", R"({"$bytes":[-1,1]})", R"({"$bytes":[0,1],"x":1})", R"({"$bytes":"0,1"})"}) {
    auto call = read_call_frame(frame(batch(odd), {1}));
    ASSERT_TRUE(call) << odd;
    auto entry = parse_batch_entry(call->args["statements"][0]);
    ASSERT_FALSE(entry) << odd;
    EXPECT_EQ(std::string_view(entry.error().code), "invalid_params");
  }
}

// The frame as the page receives it: its pieces one after another.
std::string joined(const AnswerFrame& frame) {
  std::string whole;
  for (const auto& piece : frame.pieces()) whole.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  return whole;
}

TEST(CallFrame, AnAnswersLargeBlobsFollowItsTextAsBytes) {
  std::vector<unsigned char> large(ANSWER_BYTES_FROM);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<unsigned char>(i * 7);
  const std::vector<unsigned char> second(ANSWER_BYTES_FROM + 1, 5);
  const std::string b64 = base64_encode(large.data(), large.size());
  const std::string small = base64_encode(large.data(), ANSWER_BYTES_FROM - 1);
  const std::string value = R"([{"a":{"$b64":")" + b64 + R"("},"b":{"$b64":")" + small + R"("},"c":"{\"$b64\":\")" +
                            b64 + R"(\"}","d":{"$b64":")" + base64_encode(second.data(), second.size()) + R"("}}])";
  const std::string answer = joined(answer_frame(CommandAnswer::success_text(value)));
  const auto zero = answer.find('\0');
  ASSERT_NE(zero, std::string::npos);
  // Large blobs by their place; a smaller one, and a text that only spells one, stay as they were.
  EXPECT_EQ(answer.substr(0, zero), R"({"ok":true,"value":[{"a":{"$b64":{"$bytes":[0,65536]}},"b":{"$b64":")" + small +
                                        R"("},"c":"{\"$b64\":\")" + b64 + R"(\"}","d":{"$b64":{"$bytes":[65536,65537]}}}]})");
  std::string bytes(large.begin(), large.end());
  bytes.append(second.begin(), second.end());
  EXPECT_EQ(answer.substr(zero + 1), bytes);
  // No large blob: the envelope's text alone, as the message channel would carry it.
  for (const std::string& plain : {std::string("[1,0]"), R"([{"b":{"$b64":")" + small + R"("}}])"}) {
    EXPECT_EQ(joined(answer_frame(CommandAnswer::success_text(plain))), reply_envelope(CommandAnswer::success_text(plain)));
  }
  EXPECT_EQ(joined(answer_frame(CommandAnswer::refusal("no"))), R"({"ok":false,"error":"no"})");
}

}  // namespace
}  // namespace ombrail
