/*
 * Runs SQL through the fixture's select, run and batch helpers, which flatten an answer or an
 * error into one text, so that a single comparison covers both. The database is created by the
 * first request that passes the checks, and its state carries over between the requests of one
 * test. Reads answer with rows as JSON objects, writes with one row count per statement. The
 * refusal tests then read the database again, since a correct error message alone would not show
 * that nothing was changed.
 */
#include "database/query.h"

#include <gtest/gtest.h>

#include "common/large_buffer.h"
#include "database/base64.h"

#include "support/database_fixture.h"

namespace ombrail {
namespace {

using Query = testing::DatabaseTest;

// Both inputs are texts: params is parsed as JSON, where "null" means no list and counts as zero
// parameters, just like "[]".
struct Case {
  std::string sql;
  std::string params;
  std::string answer;  // the JSON text, or "<code>: <message>"
};

// Cases run in order on the same database, so one that managed to write would alter the answers
// after it. EXPECT rather than ASSERT lets the remaining cases still report.
void expect_answers(testing::DatabaseTest& test, const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(test.select(c.sql, c.params), c.answer) << c.sql << " " << c.params;
}

// The first select has to come before the file checks, because it is what creates the database.
// The -wal file is there while the connection stays open, and SQLite leaves foreign keys off by
// default, so the 1 comes from how the connection is set up.
TEST_F(Query, NewDatabaseIsCreatedEmptyInWalMode) {
  EXPECT_EQ(select("PRAGMA user_version"), R"([{"user_version":0}])");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "db/main.sqlite"));
  EXPECT_TRUE(std::filesystem::exists(dir / "db/main.sqlite-wal"));
  EXPECT_EQ(select("PRAGMA foreign_keys"), R"([{"foreign_keys":1}])");
}

TEST_F(Query, RowsAndValueForms) {
  ASSERT_EQ(run({"CREATE TABLE t(v)", "INSERT INTO t VALUES (1), (2.5), ('x'), (NULL), (x'00')"}), "[0,5]");
  // Keys come out in byte order, so "B" precedes "a" and "a" precedes "ab", and of two columns
  // with one name the last wins. Infinity has no JSON number and becomes null; the invalid byte FF
  // becomes U+FFFD, written EF BF BD. In SQLite a text or blob compares greater than any number,
  // hence the typeof filter in the query that must find no row. Parameters keep their type: 1.0
  // and -0 bind as reals, 1 as an integer.
  expect_answers(*this, {
      {"SELECT 1 AS b, 2 AS a", "null", R"([{"a":2,"b":1}])"},
      {"SELECT 1 AS a, 2 AS a", "null", R"([{"a":2}])"},
      {"SELECT 1 AS ab, 2 AS a, 3 AS B", "null", R"([{"B":3,"a":2,"ab":1}])"},
      {"SELECT 9223372036854775807 AS i, -9223372036854775807 - 1 AS j", "null",
       R"([{"i":9223372036854775807,"j":-9223372036854775808}])"},
      {"SELECT 1e999 AS x, -1e999 AS y", "null", R"([{"x":null,"y":null}])"},
      {"SELECT 2.5 AS x", "null", R"([{"x":2.5}])"},
      {"SELECT x'' AS b, x'0001' AS c", "null", R"([{"b":{"$b64":""},"c":{"$b64":"AAE="}}])"},
      {"SELECT CAST(x'41FF42' AS TEXT) AS t", "null", "[{\"t\":\"A\xEF\xBF\xBD" "B\"}]"},
      {"SELECT v FROM t WHERE v > 100 AND typeof(v) = 'integer'", "null", "[]"},
      {"SELECT v FROM t ORDER BY rowid", "null", R"([{"v":1},{"v":2.5},{"v":"x"},{"v":null},{"v":{"$b64":"AA=="}}])"},
      {"SELECT ? AS v", R"([{"$b64":""}])", R"([{"v":{"$b64":""}}])"},
      {"SELECT ? AS v, typeof(?) AS t", R"(["", ""])", R"([{"t":"text","v":""}])"},
      {"SELECT typeof(?1) AS a, typeof(?2) AS b, ?1 = ?2 AS same", "[1.0, 1]", R"([{"a":"real","b":"integer","same":1}])"},
      {"SELECT typeof(?) AS t, ? < 0 AS n, 1/? AS inv", "[-0, -0, -0]", R"([{"inv":null,"n":0,"t":"real"}])"},
      {"SELECT ? AS v", "[-9223372036854775808]", R"([{"v":-9223372036854775808}])"},
  });
}

// A research PDF's size of value, beside smaller columns of the same rows:
// written from SQLite's own copy, whole, in the rows' order.
TEST_F(Query, LargeBlobsAmongOtherColumns) {
  // The odd byte leaves a remainder of 1 modulo 3, so the base64 ends in padding: 6291457 bytes
  // make 2097153 groups, or 8388612 characters.
  std::vector<unsigned char> bytes(6 * 1024 * 1024 + 1);
  // The i / 251 term keeps the pattern from repeating every 256 bytes, so a chunk written twice or
  // out of place shows up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  const std::string text = base64_encode(bytes.data(), bytes.size());
  ASSERT_EQ(run({"CREATE TABLE a(id TEXT, data BLOB)"}), "[0]");
  ASSERT_EQ(batch(R"x([{"sql":"INSERT INTO a VALUES ('p1', ?), ('p2', x'07')","params":[{"$b64":")x" + text + R"("}]}])"),
            "[2]");
  const std::string answer = select("SELECT id, data, length(data) AS n FROM a ORDER BY id");
  const std::string expected = R"([{"data":{"$b64":")" + text + R"("},"id":"p1","n":)" +
                               std::to_string(bytes.size()) + R"(},{"data":{"$b64":"Bw=="},"id":"p2","n":1}])";
  // Compared whole, shown by its ends: a failure need not print megabytes.
  EXPECT_TRUE(answer == expected) << answer.size() << " characters: " << answer.substr(0, 80) << " … "
                                  << answer.substr(answer.size() - std::min<std::size_t>(answer.size(), 80));
}

// An answer handed on as the memory of the next: each answer written there is
// whole and holds nothing of the one before, whatever its size; a small text
// is never kept, a larger one takes the place of a smaller.
TEST_F(Query, AnswersWrittenIntoAKeptText) {
  constexpr std::size_t MIB = 1024 * 1024;
  // The answer itself, not a copy: its memory is what is handed on.
  const auto answer_of = [&](const char* sql) {
    auto rows = select_rows_json(registry, "main", sql, std::nullopt);
    return rows ? std::move(*rows) : std::string(rows.error().message);
  };
  // Offers 8 MiB of 'x' as memory first: a one-row answer must not carry any of it at its end.
  keep_text(std::string(8 * MIB, 'x'));
  EXPECT_EQ(select("SELECT 1 AS a"), R"([{"a":1}])");
  keep_text(std::string(64, 'y'));
  EXPECT_EQ(select("SELECT 'z' AS b"), R"([{"b":"z"}])");

  // 5 MiB become 6990508 base64 characters, enough for the answer's memory to be worth keeping.
  std::vector<unsigned char> bytes(5 * MIB);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + i / 509);
  const std::string text = base64_encode(bytes.data(), bytes.size());
  ASSERT_EQ(run({"CREATE TABLE k(data BLOB)"}), "[0]");
  ASSERT_EQ(batch(R"x([{"sql":"INSERT INTO k VALUES (?)","params":[{"$b64":")x" + text + R"("}]}])"), "[1]");
  const std::string expected = R"([{"data":{"$b64":")" + text + R"("}}])";
  // From the second round on, the large answer follows a small one that was handed back, so both
  // directions of reuse are covered.
  for (int round = 0; round < 3; ++round) {
    std::string answer = answer_of("SELECT data FROM k");
    EXPECT_TRUE(answer == expected) << "round " << round << ": " << answer.size() << " characters";
    keep_text(std::move(answer));
    // A small answer written in the large memory gives it back, as the host does.
    std::string small = answer_of("SELECT 2 AS c");
    EXPECT_EQ(small, R"([{"c":2}])");
    keep_text(std::move(small));
  }

  // Taking the text also empties the store, so the next two offers start from nothing. The
  // capacity shows that the large block survived the small answers.
  const std::size_t kept = take_kept_text().capacity();
  EXPECT_GE(kept, expected.size());
  // The smaller text is offered first and the larger must replace it; in the opposite order the
  // test would not show a replacement.
  keep_text(std::string(kept / 2, 'w'));
  keep_text(std::string(kept + 4 * MIB, 'v'));
  std::string taken = take_kept_text();
  // The text comes back without its characters but with its capacity, ready to be written from the
  // start.
  EXPECT_TRUE(taken.empty());
  EXPECT_GE(taken.capacity(), kept + 4 * MIB);
  EXPECT_LT(take_kept_text().capacity(), 4 * MIB);  // taken once, then nothing is kept
}

TEST_F(Query, OneStatementOnly) {
  // What follows the first statement is compiled as well: blanks, comments and lone semicolons
  // yield no statement and pass. A broken remainder reports its own error, with the offset counted
  // inside the remainder: " nonsense" starts with a blank, hence offset 1.
  expect_answers(*this, {
      {"SELECT 1 AS x;", "null", R"([{"x":1}])"},
      {"SELECT 1 AS x; -- done", "null", R"([{"x":1}])"},
      {"SELECT 1 AS x;;", "null", R"([{"x":1}])"},
      {"  /* c */ SELECT 1 AS x /* d */", "null", R"([{"x":1}])"},
      {"SELECT 1; SELECT 2", "null", "sql_error: Multiple statements provided"},
      {"SELECT 1; ; SELECT 2", "null", "sql_error: Multiple statements provided"},
      {"SELECT 1; nonsense", "null", "sql_error: near \"nonsense\": syntax error in  nonsense at offset 1"},
      {"SELEC 1", "null", "sql_error: near \"SELEC\": syntax error in SELEC 1 at offset 0"},
  });
  // A refused second statement never runs, even when it writes.
  ASSERT_EQ(run({"CREATE TABLE t(v)"}), "[0]");
  EXPECT_EQ(select("SELECT 1; INSERT INTO t VALUES (1)"), "sql_error: Multiple statements provided");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":0}])");
}

TEST_F(Query, ReadsOnly) {
  ASSERT_EQ(run({"CREATE TABLE t(v)", "INSERT INTO t VALUES (1)"}), "[0,1]");
  // Refusals come from different stages. The authorizer stops a statement while it compiles, a
  // missing table fails the compilation itself, and only a statement that compiled can be found to
  // write. That is why an INSERT into a missing table answers sql_error and not not_readonly.
  expect_answers(*this, {
      {"INSERT INTO t VALUES (2)", "null", "not_readonly: db_select n'accepte que des lectures"},
      {"DELETE FROM t", "null", "not_readonly: db_select n'accepte que des lectures"},
      {"PRAGMA user_version = 2", "null", "not_readonly: db_select n'accepte que des lectures"},
      // Compiling alone would switch the checks off: refused by the authorizer.
      {"PRAGMA foreign_keys = OFF", "null", "forbidden_sql: instruction SQL interdite"},
      {"pragma Foreign_Keys(0)", "null", "forbidden_sql: instruction SQL interdite"},
      {"SELECT 1; PRAGMA foreign_keys = OFF", "null", "forbidden_sql: instruction SQL interdite"},
      {"VACUUM INTO '" + (dir / "copy.sqlite").string() + "'", "null",
       "not_readonly: db_select n'accepte que des lectures"},
      {"BEGIN", "null", "forbidden_sql: instruction SQL interdite"},
      {"SELECT * FROM missing", "null", "sql_error: no such table: missing"},
      {"INSERT INTO missing VALUES (1)", "null", "sql_error: no such table: missing"},
  });
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":1}])");
  EXPECT_EQ(select("PRAGMA user_version"), R"([{"user_version":0}])");
  EXPECT_EQ(select("PRAGMA foreign_keys"), R"([{"foreign_keys":1}])");
  EXPECT_EQ(select("SELECT count(*) AS n FROM pragma_table_info('t')"), R"([{"n":1}])");
  // The write path is bound by the authorizer too; leaving WAL mode is not open to a batch.
  EXPECT_EQ(run({"PRAGMA journal_mode = DELETE"}), "forbidden_sql: instruction SQL interdite");
  EXPECT_FALSE(std::filesystem::exists(dir / "copy.sqlite"));
}

TEST_F(Query, ParameterCount) {
  // The number needed is the highest index, so ?3 alone asks for three. SQLite reads an unbound
  // parameter as NULL, so without this check a short list would quietly give a wrong answer.
  expect_answers(*this, {
      {"SELECT ? AS v", "null", "sql_error: Wrong number of parameters passed to query. Got 0, needed 1"},
      {"SELECT ? AS v", "[1, 2, 3]", "sql_error: Wrong number of parameters passed to query. Got 3, needed 1"},
      {"SELECT 1 AS v", "[1]", "sql_error: Wrong number of parameters passed to query. Got 1, needed 0"},
      {"SELECT ?3 AS v", "[1]", "sql_error: Wrong number of parameters passed to query. Got 1, needed 3"},
      {"SELECT ? AS v", "[]", "sql_error: Wrong number of parameters passed to query. Got 0, needed 1"},
  });
}

TEST_F(Query, OrderOfChecks) {
  // Two things are wrong in these calls, and the answer tells which check ran first: parameters,
  // then the name.
  EXPECT_EQ(select("SELECT 1", "{}", "bad name"), "invalid_params: params doit être un tableau");
  EXPECT_EQ(select("SELECT 1", "[true]", "con"), "invalid_params: booléen non pris en charge");
  EXPECT_EQ(select("SELECT 1", "null", "bad name"), "invalid_name: nom de base invalide");
  EXPECT_FALSE(std::filesystem::exists(dir / "db"));

  // A closing registry is noticed after the name but before the database is opened: the INSERT
  // names a table that does not exist, yet the answer is db_closing and no folder appears.
  registry.closing = true;
  EXPECT_EQ(select("SELECT 1", "null", "bad name"), "invalid_name: nom de base invalide");
  EXPECT_EQ(select("INSERT INTO t VALUES (1)"), "db_closing: l'application redémarre");
  EXPECT_FALSE(std::filesystem::exists(dir / "db"));
}

}  // namespace
}  // namespace ombrail
