/*
 * Tests the passage of values between the page's JSON and SQLite, in both directions. Coming in,
 * json_to_sql_value turns one JSON value into an SqlValue or an invalid_params error; json_params
 * does so for a list, and parse_batch_statements for whole statements. Going out, a value is
 * written through a JSON value or appended straight to a text, and both ways must agree. Blobs
 * travel as base64 and text as UTF-8, so those helpers are tested here too.
 */
#include "database/sql_value.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/base64.h"
#include "common/utf8.h"

namespace ombrail {
namespace {

const std::string WRONG_OBJECT = "objet non pris en charge (attendu : { \"$b64\": \u2026 })";

// Values are read from JSON text, as they arrive from the page.
CommandResult<SqlValue> from_json_text(const std::string& json_text) { return json_to_sql_value(nlohmann::json::parse(json_text)); }

TEST(JsonToSqlValue, AcceptedForms) {
  struct Case {
    std::string json;
    SqlValue expected;
  };
  // Integers stay integers over the whole signed 64-bit range. One below its minimum, and 2^64,
  // fit no 64-bit integer, so they are parsed as doubles and accepted as reals. 1.0 and 1e3 stay
  // real although their values are whole. The explicit length 4 counts é as two bytes, then the
  // NUL and the newline.
  const Case cases[] = {
      {"null", std::monostate{}},
      {"0", std::int64_t{0}},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775809", -9223372036854775809.0},
      {"18446744073709551616", 18446744073709551616.0},
      {"1.0", 1.0},
      {"1e3", 1000.0},
      {"2.5", 2.5},
      {R"("")", std::string()},
      {R"("é\u0000\n")", std::string("é\0\n", 4)},
      {R"({"$b64":""})", Blob{}},
      {R"({"$b64":"AAE="})", Blob{{0x00, 0x01}}},
      {R"({"$b64":"/+8="})", Blob{{0xff, 0xef}}},
  };
  for (const auto& c : cases) {
    auto value = from_json_text(c.json);
    ASSERT_TRUE(value) << c.json << ": " << value.error().message;
    // Variants holding different alternatives are never equal; the separate check of the index
    // tells a wrong type from a wrong value.
    EXPECT_EQ(value->index(), c.expected.index()) << c.json;
    EXPECT_EQ(*value, c.expected) << c.json;
  }
}

TEST(JsonToSqlValue, NegativeZeroIsReal) {
  for (const char* text : {"-0", "-0.0"}) {
    auto value = from_json_text(text);
    ASSERT_TRUE(value && std::holds_alternative<double>(*value)) << text;
    // -0.0 equals 0.0, so only the sign bit tells them apart. An integer zero would have lost it.
    EXPECT_TRUE(std::signbit(std::get<double>(*value))) << text;
  }
}

TEST(JsonToSqlValue, Refusals) {
  struct Case {
    std::string json;
    std::string message;
  };
  // From 2^63 to 2^64 - 1 the parser gives an unsigned integer, which is refused, not rounded to a
  // real. Base64 is read strictly: no missing or extra padding, no white space, no URL alphabet.
  // "AAF=" differs from "AAE=" only in bits that belong to no byte, and those must be zero. A blob
  // object holds "$b64" and nothing else.
  const Case cases[] = {
      {"true", "booléen non pris en charge"},
      {"[1]", "tableau non pris en charge"},
      {"9223372036854775808", "entier hors des bornes de SQLite"},
      {"18446744073709551615", "entier hors des bornes de SQLite"},
      {R"({"$b64":"AAE"})", "BLOB : base64 invalide"},
      {R"({"$b64":"AAF="})", "BLOB : base64 invalide"},
      {R"({"$b64":"AAE=="})", "BLOB : base64 invalide"},
      {R"({"$b64":"AA E="})", "BLOB : base64 invalide"},
      {R"({"$b64":"AAE=\n"})", "BLOB : base64 invalide"},
      {R"({"$b64":"-_8="})", "BLOB : base64 invalide"},
      {R"({"$b64":5})", WRONG_OBJECT},
      {R"({"$b64":"","x":1})", WRONG_OBJECT},
      {R"({})", WRONG_OBJECT},
      {R"({"b64":""})", WRONG_OBJECT},
  };
  for (const auto& c : cases) {
    auto value = from_json_text(c.json);
    ASSERT_FALSE(value) << c.json;
    EXPECT_STREQ(value.error().code, "invalid_params") << c.json;
    EXPECT_EQ(value.error().message, c.message) << c.json;
  }
}

TEST(JsonToSqlValue, NonFiniteNumbers) {
  // The parser already refuses such a token; a value built in code is refused here.
  EXPECT_THROW({ auto parsed = nlohmann::json::parse("[1e400]"); }, nlohmann::json::exception);
  for (double number : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    auto value = json_to_sql_value(nlohmann::json(number));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message, "nombre invalide");
  }
}

TEST(JsonParams, ShapesAndFirstBadValueDecides) {
  for (const char* empty : {"null", "[]"}) {
    auto params = json_params(nlohmann::json::parse(empty));
    ASSERT_TRUE(params) << empty;
    EXPECT_TRUE(params->empty());
  }
  // Absent params count as an empty list, just like null and [].
  EXPECT_TRUE(json_params(std::nullopt) && json_params(std::nullopt)->empty());
  for (const char* wrong : {R"({})", R"("x")", "3", "false"}) {
    auto params = json_params(nlohmann::json::parse(wrong));
    ASSERT_FALSE(params) << wrong;
    EXPECT_EQ(params.error().message, "params doit être un tableau");
  }
  // The two lists hold the same kinds of bad value in opposite order, and the message follows
  // whichever comes first.
  EXPECT_EQ(json_params(nlohmann::json::parse("[true, []]")).error().message, "booléen non pris en charge");
  EXPECT_EQ(json_params(nlohmann::json::parse("[1, [], true]")).error().message, "tableau non pris en charge");
  auto three = json_params(nlohmann::json::parse(R"([1, "a", null])"));
  ASSERT_TRUE(three);
  EXPECT_EQ(*three, (std::vector<SqlValue>{std::int64_t{1}, std::string("a"), std::monostate{}}));
}

TEST(ParseBatchStatements, EntriesAndOrderOfRefusals) {
  struct Case {
    std::string json;
    std::string message;  // empty: accepted
  };
  // Null params and unknown fields are accepted. A bad sql in the first statement is reported
  // before bad params in the second, and within one statement sql is looked at before params.
  const Case cases[] = {
      {"null", "statements doit être un tableau"},
      {R"({"sql":"SELECT 1"})", "statements doit être un tableau"},
      {R"("SELECT 1")", "statements doit être un tableau"},
      {"[]", ""},
      {R"([{"sql":"","params":null}])", ""},
      {R"([{"sql":"SELECT ?","params":[1],"extra":true}])", ""},
      {R"([{"sql":5},{"sql":"SELECT ?","params":[true]}])", "chaque instruction doit avoir un sql"},
      {R"([{"params":[true]}])", "chaque instruction doit avoir un sql"},
      {R"([{"sql":null}])", "chaque instruction doit avoir un sql"},
      {R"(["SELECT 1"])", "chaque instruction doit avoir un sql"},
      {R"([{"sql":"SELECT 1","params":{}}])", "params doit être un tableau"},
      {R"([{"sql":"SELECT 1"},{"sql":"SELECT ?","params":[[]]}])", "tableau non pris en charge"},
  };
  for (const auto& c : cases) {
    auto entries = parse_batch_statements(nlohmann::json::parse(c.json));
    if (c.message.empty()) {
      EXPECT_TRUE(entries) << c.json;
    } else {
      ASSERT_FALSE(entries) << c.json;
      EXPECT_STREQ(entries.error().code, "invalid_params");
      EXPECT_EQ(entries.error().message, c.message) << c.json;
    }
  }
  auto entry = parse_batch_entry(nlohmann::json::parse(R"({"sql":" x ","params":[{"$b64":""}]})"));
  ASSERT_TRUE(entry);
  // The SQL text is kept as given, its outer spaces included.
  EXPECT_EQ(entry->sql, " x ");
  EXPECT_EQ(entry->params, (std::vector<SqlValue>{Blob{}}));
}

// Three bytes at a time, one character per lookup: what the encoder's wide steps must agree with.
std::string plain_base64(const std::vector<unsigned char>& bytes) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    const unsigned group = bytes[i] << 16 | (n > 1 ? bytes[i + 1] << 8 : 0) | (n > 2 ? bytes[i + 2] : 0);
    // A group of n bytes gives n + 1 characters, and '=' fills the rest. For the bytes 00 01, n is
    // 2 and the group is 0x000100: shifts of 18, 12 and 6 give 0, 0 and 4, hence "AAE=".
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? ALPHABET[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

TEST(Base64, RoundTripsEveryLength) {
  std::vector<unsigned char> bytes;
  // A fixed seed makes every run use the same bytes. They are taken from bit 16 up, because the
  // low bits of such a generator repeat after a short cycle.
  unsigned state = 12345;
  // Each round checks the bytes so far and then adds one, so lengths 0 to 199 are covered, with
  // all three paddings.
  for (int length = 0; length < 200; ++length) {
    const auto text = base64_encode(bytes.data(), bytes.size());
    EXPECT_EQ(text, plain_base64(bytes)) << length;
    EXPECT_EQ(base64_decode(text), bytes) << text;
    state = state * 1103515245 + 12345;
    bytes.push_back(static_cast<unsigned char>(state >> 16));
  }
  // A value of some megabytes, mostly written by the widest steps.
  bytes.resize((5 << 20) + 1);
  // 5 * 2^20 + 1 = 5242881 is a multiple of 3, so this text ends without padding.
  for (auto& byte : bytes) byte = static_cast<unsigned char>((state = state * 1103515245 + 12345) >> 16);
  EXPECT_EQ(base64_encode(bytes.data(), bytes.size()), plain_base64(bytes));
  EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>("\x00\x01"), 2), "AAE=");
  // Every character in order, across the encoder's wide steps and its tail.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto alphabet_bytes = base64_decode(alphabet);
  ASSERT_TRUE(alphabet_bytes);
  EXPECT_EQ(alphabet_bytes->front(), 0x00);
  // The last two characters stand for 62 and 63: the low two bits of 62, then the six bits of 63,
  // make 10111111.
  EXPECT_EQ(alphabet_bytes->back(), 0xbf);
  EXPECT_EQ(base64_encode(alphabet_bytes->data(), alphabet_bytes->size()), alphabet);
  // Padding misplaced or in the wrong number, incomplete groups, foreign characters, and unused
  // bits that are not zero: in "AB==" the low four bits of B belong to no byte.
  for (const char* wrong : {"A===", "AA=A", "=AAA", "AAAA=", "AB==", "AAE", "AAE==", "A\tE=", "====", "AAF=", "A*AA"}) {
    EXPECT_FALSE(base64_decode(wrong)) << wrong;
  }
}

TEST(SqlValueToJson, WrittenForms) {
  struct Case {
    SqlValue value;
    std::string json;
  };
  // JSON has no infinity or NaN, so these become null. The byte FF cannot occur in UTF-8 and is
  // replaced by U+FFFD. The literal is split after \xFF because the escape would otherwise take in
  // the B as another hex digit.
  const Case cases[] = {
      {std::monostate{}, "null"},
      {INT64_MIN, "-9223372036854775808"},
      {INT64_MAX, "9223372036854775807"},
      {2.5, "2.5"},
      {HUGE_VAL, "null"},
      {-HUGE_VAL, "null"},
      {std::nan(""), "null"},
      {std::string(), R"("")"},
      {std::string("A\xFF" "B"), "\"A\xEF\xBF\xBD" "B\""},
      {Blob{}, R"({"$b64":""})"},
      {Blob{{7}}, R"({"$b64":"Bw=="})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sql_value_to_json(c.value).dump(), c.json);
    // Starting from "[" shows that the writer adds to the text and keeps what was there.
    std::string appended = "[";
    append_sql_value_json(appended, c.value);
    EXPECT_EQ(appended, "[" + c.json);
  }
}

TEST(SqlValueToJson, TextWrittenInPlaceAsTheJsonLibraryWritesIt) {
  // Every byte alone and between letters, then escapes, multi-byte and
  // ill-formed sequences side by side: the text written in place must be
  // the very text the JSON value gives (the page parses both).
  std::vector<std::string> texts;
  for (int byte = 0; byte < 256; ++byte) {
    texts.emplace_back(1, static_cast<char>(byte));
    texts.push_back("a" + std::string(1, static_cast<char>(byte)) + "b");
  }
  texts.push_back(std::string("\"\\\b\f\n\r\t\x01\x1F\x7F") + std::string(1, '\0') + "é 日本 😀");
  texts.push_back("ok \xE2\x82 then \xF0\x9F\x98\x80 \xED\xA0\x80 \"end\\");
  // The one character that needs an escape comes after a long run that needs none, with another
  // such run behind it.
  texts.push_back(std::string(70000, 'x') + "\n" + std::string(70000, 'y'));
  for (const auto& text : texts) {
    std::string appended = "[";
    append_text_json(appended, text);
    // With the replace handler, ill-formed bytes become U+FFFD; the library's default would throw
    // on them.
    EXPECT_EQ(appended, "[" + sql_value_to_json(SqlValue{text}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << ::testing::PrintToString(text.substr(0, 40));
  }
}

TEST(ReplaceInvalidUtf8, MaximalSubpartsBecomeOneReplacementEach) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  // A sequence cut short gets one replacement as long as its bytes could still begin a character,
  // as E2 82 does. E0 cannot be followed by 80, ED by A0 or F4 by 90, so there the lead stands
  // alone and every byte gets its own.
  const Case cases[] = {
      {"plain é 日本 😀", "plain é 日本 😀"},
      {"A\xFF" "B", "A" + R + "B"},
      {"\xE2\x82" "A", R + "A"},               // truncated three-byte sequence: one
      {"\xE0\x80", R + R},                     // overlong lead: each byte alone
      {"\xED\xA0\x80", R + R + R},             // surrogate
      {"\xF0\x9F\x98", R},                     // truncated at the end
      {"\xC0\xAF", R + R},
      {"\xF4\x90\x80\x80", R + R + R + R},     // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_invalid_utf8(c.in), c.out);
    // Text is valid exactly when nothing had to be replaced, so the two functions must agree.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

}  // namespace
}  // namespace ombrail
