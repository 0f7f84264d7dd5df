/*
 * Checks which SQL a page may run, first by calling sql_authorizer with SQLite's action codes,
 * then by running statements on a real database through the fixture. The authorizer decides from
 * the action and its names, and its first argument lifts the refusals. Some statements get past it
 * and are stopped only when they run, so the later tests compare whole messages to show which
 * barrier answered.
 */
#include "database/sql_authorizer.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "support/database_fixture.h"

namespace ombrail {
namespace {

TEST(SqlAuthorizer, Decisions) {
  struct Case {
    int action;
    const char* first;
    const char* second;
    int decision;
  };
  const Case cases[] = {
      {SQLITE_PRAGMA, "user_version", nullptr, SQLITE_OK},
      {SQLITE_PRAGMA, "USER_VERSION", "1", SQLITE_OK},
      {SQLITE_PRAGMA, "Foreign_Keys", "OFF", SQLITE_OK},
      {SQLITE_PRAGMA, "table_info", "t", SQLITE_OK},
      {SQLITE_PRAGMA, "index_list", "t", SQLITE_OK},
      {SQLITE_PRAGMA, "journal_mode", nullptr, SQLITE_DENY},
      {SQLITE_PRAGMA, "user_versio", nullptr, SQLITE_DENY},
      {SQLITE_PRAGMA, "user_versionx", nullptr, SQLITE_DENY},
      {SQLITE_PRAGMA, "no_such_pragma", nullptr, SQLITE_DENY},
      {SQLITE_PRAGMA, "\xC5\xBFser_version", nullptr, SQLITE_DENY},  // long s folds to s only in Unicode
      {SQLITE_TRANSACTION, "BEGIN", nullptr, SQLITE_DENY},
      {SQLITE_TRANSACTION, nullptr, nullptr, SQLITE_OK},
      {SQLITE_ATTACH, "other.db", nullptr, SQLITE_DENY},
      {SQLITE_ATTACH, nullptr, nullptr, SQLITE_OK},
      {SQLITE_DETACH, "other", nullptr, SQLITE_DENY},
      {SQLITE_SAVEPOINT, "BEGIN", "sp", SQLITE_DENY},
      {SQLITE_SAVEPOINT, "BEGIN", nullptr, SQLITE_OK},
      {SQLITE_FUNCTION, nullptr, "load_extension", SQLITE_DENY},
      {SQLITE_FUNCTION, nullptr, "LOAD_Extension", SQLITE_DENY},
      {SQLITE_FUNCTION, nullptr, "load_extensions", SQLITE_OK},
      {SQLITE_FUNCTION, nullptr, "lower", SQLITE_OK},
      {SQLITE_INSERT, "t", nullptr, SQLITE_OK},
      {SQLITE_DROP_TABLE, "t", nullptr, SQLITE_OK},
      {SQLITE_CREATE_VTABLE, "t", "fts5", SQLITE_OK},
      {SQLITE_RECURSIVE, nullptr, nullptr, SQLITE_OK},
      {99, nullptr, nullptr, SQLITE_OK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sql_authorizer(false, c.action, c.first, c.second), c.decision)
        << c.action << " " << (c.first ? c.first : "-") << " " << (c.second ? c.second : "-");
    // The same actions again with the first argument true: even the refused ones pass.
    EXPECT_EQ(sql_authorizer(true, c.action, c.first, c.second), SQLITE_OK);
  }
}

using Authorizer = testing::DatabaseTest;

// The fixture gives an error as its code, a colon and its message, so one comparison covers both.
constexpr const char* FORBIDDEN = "forbidden_sql: instruction SQL interdite";

TEST_F(Authorizer, PagePragmas) {
  ASSERT_EQ(run({"CREATE TABLE t(v)", "CREATE INDEX t_v ON t(v)"}), "[0,0]");
  EXPECT_EQ(run({"pragma USER_VERSION = 1", "PRAGMA Foreign_Keys = ON"}), "[0,0]");
  EXPECT_EQ(select("PRAGMA User_Version"), R"([{"user_version":1}])");
  EXPECT_EQ(select("SELECT name FROM pragma_table_info('t')"), R"([{"name":"v"}])");
  // Ten characters are enough to show that a row came back.
  EXPECT_EQ(select("PRAGMA TABLE_INFO(t)").substr(0, 10), R"([{"cid":0,)");
  EXPECT_EQ(select("PRAGMA index_list(t)").substr(0, 10), R"([{"name":")");
  for (const char* refused : {"PRAGMA journal_mode", "PRAGMA journal_mode = DELETE", "PRAGMA integrity_check",
                              "PRAGMA no_such_pragma", "PRAGMA writable_schema = 1"}) {
    // Both ways in, a single select and a batch, must refuse alike.
    EXPECT_EQ(select(refused), FORBIDDEN) << refused;
    EXPECT_EQ(run({refused}), FORBIDDEN) << refused;
  }
  EXPECT_EQ(select("PRAGMA foreign_keys"), R"([{"foreign_keys":1}])");
}

TEST_F(Authorizer, StaysInsideItsOwnDatabase) {
  const std::string other = (dir / "other.sqlite").string();
  // A batch runs inside a transaction, which a COMMIT or ROLLBACK from the page would end too
  // early.
  for (const std::string& refused :
       {std::string("BEGIN"), std::string("COMMIT"), std::string("ROLLBACK"), std::string("SAVEPOINT sp"),
        std::string("RELEASE sp"), "ATTACH '" + other + "' AS other", std::string("DETACH other"),
        std::string("DETACH 'other'")}) {
    EXPECT_EQ(select(refused), FORBIDDEN) << refused;
  }
  EXPECT_EQ(run({"ATTACH '" + other + "' AS other"}), FORBIDDEN);
  // An attachment named by a parameter passes the authorizer without its text;
  // the limit of zero attached databases stops it when it runs.
  EXPECT_EQ(select("ATTACH ? AS other", "[\"" + other + "\"]"), "sql_error: too many attached databases - max 0");
  EXPECT_EQ(batch(R"([{"sql":"ATTACH ? AS other","params":[")" + other + R"("]}])"),
            "sql_error: too many attached databases - max 0");
  // A copy to another file cannot run inside the batch's transaction.
  EXPECT_EQ(run({"VACUUM INTO '" + other + "'"}), "sql_error: cannot VACUUM from within a transaction");
  // Neither ATTACH, by text or by parameter, nor VACUUM INTO may have created the file.
  EXPECT_FALSE(std::filesystem::exists(other));

  for (const char* call : {"SELECT load_extension('x')", "SELECT LOAD_Extension('x', 'y')"}) {
    // Skips the 7 characters of "SELECT " and takes the 14 of the function's name as it was typed,
    // because the message repeats that spelling.
    const std::string name = std::string(call).substr(7, 14);
    // rfind from position 0 can match only at the start, so a result of 0 means the message begins
    // this way. A refused function is reported as sql_error, not as forbidden_sql.
    EXPECT_EQ(select(call).rfind("sql_error: not authorized to use function: " + name, 0), 0u) << select(call);
    EXPECT_EQ(run({call}).rfind("sql_error: not authorized to use function: " + name, 0), 0u) << call;
  }
}

}  // namespace
}  // namespace ombrail
