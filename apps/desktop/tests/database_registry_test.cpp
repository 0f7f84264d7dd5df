/*
 * Checks how open connections are kept by name and what state each one is opened in. A query finds
 * its connection in the registry's map or opens one and registers it, and a failed open must leave
 * the map unchanged so that the next query can try again. The closing flag, shared through the
 * registry, makes queries fail while close, destroy and size still work.
 */
#include "database/database_registry.h"

#include <fstream>

#include <gtest/gtest.h>

#include "database/database_lifecycle.h"
#include "support/database_fixture.h"

namespace ombrail {
namespace {

using Registry = testing::DatabaseTest;

TEST_F(Registry, MapOperations) {
  std::map<std::string, OpenDatabase, std::less<>> databases;
  EXPECT_FALSE(is_registered(databases, "a"));
  OpenDatabase first;
  // The flag lives outside the OpenDatabase and keeps its address when that is moved, so the
  // address tells which entry comes back.
  auto* first_flag = first.internal.get();
  EXPECT_FALSE(register_connection(databases, "a", std::move(first)));
  EXPECT_TRUE(is_registered(databases, "a"));
  EXPECT_FALSE(is_registered(databases, "A"));
  // Registering over an existing name hands back the displaced entry, leaving the caller to decide
  // what becomes of its connection.
  auto previous = register_connection(databases, "a", OpenDatabase());
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous->internal.get(), first_flag);
  EXPECT_TRUE(unregister_connection(databases, "a"));
  EXPECT_FALSE(unregister_connection(databases, "a"));
  EXPECT_TRUE(databases.empty());
}

TEST_F(Registry, FailedOpenLeavesNoEntryAndIsRetried) {
  std::ofstream(dir / "db") << "not a folder";
  EXPECT_EQ(select("SELECT 1 AS x"), "io_error: dossier des bases : NotADirectory");
  EXPECT_TRUE(registry.databases.empty());
  std::filesystem::remove(dir / "db");
  EXPECT_EQ(select("SELECT 1 AS x"), R"([{"x":1}])");
  EXPECT_EQ(registry.databases.size(), 1u);
}

TEST_F(Registry, UnopenableFileIsReported) {
  // A folder at the database's own path makes SQLite's open fail, though creating the parent
  // folder succeeds.
  std::filesystem::create_directories(dir / "db/main.sqlite");
  // rfind with position 0 tests for a prefix. The rest of the message is left out of the check and
  // printed on failure.
  EXPECT_EQ(select("SELECT 1").rfind("db_open_failed: ouverture impossible : ", 0), 0u) << select("SELECT 1");
  EXPECT_TRUE(registry.databases.empty());
}

// Names differing only in case get separate connections. The table exists in "Notes" alone, and
// the two handles must differ.
TEST_F(Registry, OneConnectionPerExactName) {
  ASSERT_EQ(run({"CREATE TABLE t(v)"}, "Notes"), "[0]");
  ASSERT_EQ(select("SELECT count(*) AS n FROM t", "null", "Notes"), R"([{"n":0}])");
  ASSERT_EQ(select("SELECT 1 AS x", "null", "notes"), R"([{"x":1}])");
  ASSERT_EQ(registry.databases.size(), 2u);
  EXPECT_NE(registry.databases.at("Notes").connection.get(), registry.databases.at("notes").connection.get());
}

TEST_F(Registry, ConnectionSettings) {
  // An empty batch runs no statement but still opens and registers the connection.
  ASSERT_EQ(run({}), "[]");
  sqlite3* db = registry.databases.at("main").connection.get();
  // A new value of -1 reads the limit without changing it; the two sqlite3_db_config calls below
  // use -1 the same way.
  EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1), 0);
  int value = -1;
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &value);
  EXPECT_EQ(value, 1);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &value);
  EXPECT_EQ(value, 0);
  // Read with the authorizer stepped aside, as the service's own statements are.
  auto pragma = [&](const char* sql) {
    std::string answer;
    registry.databases.at("main").internal->store(true);
    sqlite3_exec(db, sql, [](void* out, int, char** values, char**) {
      *static_cast<std::string*>(out) = values[0];
      return 0;
    }, &answer, nullptr);
    // The flag must be lowered again, or later statements on this connection would also pass the
    // authorizer by.
    registry.databases.at("main").internal->store(false);
    return answer;
  };
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(pragma("PRAGMA synchronous"), "1");
  EXPECT_EQ(pragma("PRAGMA busy_timeout"), "5000");
  EXPECT_EQ(pragma("PRAGMA foreign_keys"), "1");
}

TEST_F(Registry, ClosingRefusesQueriesButNotCloseDestroyOrSize) {
  ASSERT_EQ(run({"CREATE TABLE t(v)"}), "[0]");
  // The connection is already open here, so the refusals below show that the flag also stops
  // queries on existing entries.
  registry.closing = true;
  EXPECT_EQ(select("SELECT 1"), "db_closing: l'application redémarre");
  EXPECT_EQ(run({"SELECT 1"}), "db_closing: l'application redémarre");
  EXPECT_TRUE(database_size(registry, "main"));
  EXPECT_TRUE(close_database(registry, "main"));
  EXPECT_TRUE(registry.databases.empty());
  EXPECT_TRUE(destroy_database(registry, "main"));
  EXPECT_FALSE(std::filesystem::exists(dir / "db/main.sqlite"));
}

}  // namespace
}  // namespace ombrail
