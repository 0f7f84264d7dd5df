/*
 * Exercises closing, destroying and measuring a database by name, against real files under the
 * fixture's "db" folder. Queries open a connection on first use and register it; close and destroy
 * take that entry out again, and a later query opens afresh. The tests check both sides of each
 * step, the registry's map and the files left on disk. Some files are planted by hand to reach
 * states that SQLite would not leave.
 */
#include "database/database_lifecycle.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/database_fixture.h"

namespace ombrail {
namespace {

using Lifecycle = testing::DatabaseTest;

void write_bytes(const std::filesystem::path& path, std::size_t size) { std::ofstream(path) << std::string(size, 'x'); }

TEST_F(Lifecycle, CloseTakesTheEntryOutAndReopensOnNextUse) {
  EXPECT_TRUE(close_database(registry, "main"));  // nothing open
  // The answer lists the rows changed by each statement: 0 for the CREATE, 1 for the INSERT.
  ASSERT_EQ(run({"CREATE TABLE t(v)", "INSERT INTO t VALUES (1)"}), "[0,1]");
  EXPECT_TRUE(close_database(registry, "main"));
  // Closing twice is no error: the second call finds no entry and still succeeds.
  EXPECT_TRUE(close_database(registry, "main"));
  EXPECT_TRUE(registry.databases.empty());
  // Closing checkpointed the log away; the data is in the file.
  EXPECT_FALSE(std::filesystem::exists(dir / "db/main.sqlite-wal"));
  EXPECT_EQ(select("SELECT v FROM t"), R"([{"v":1}])");
}

TEST_F(Lifecycle, DestroyRemovesTheThreeFiles) {
  EXPECT_TRUE(destroy_database(registry, "main"));  // no files at all
  ASSERT_EQ(run({"CREATE TABLE t(v)"}), "[0]");
  // The "-shm" file exists while the connection is open in WAL mode, so the destroy below starts
  // from a live database.
  ASSERT_TRUE(std::filesystem::exists(dir / "db/main.sqlite-shm"));
  EXPECT_TRUE(destroy_database(registry, "main"));
  EXPECT_TRUE(registry.databases.empty());
  for (const char* file : {"main.sqlite", "main.sqlite-wal", "main.sqlite-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(dir / "db" / file)) << file;
  }
  // A missing "-wal" does not stop the "-shm" from going.
  write_bytes(dir / "db/main.sqlite", 3);
  write_bytes(dir / "db/main.sqlite-shm", 3);
  EXPECT_TRUE(destroy_database(registry, "main"));
  EXPECT_FALSE(std::filesystem::exists(dir / "db/main.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(dir / "db/main.sqlite-shm"));
  // The next use starts a new empty database.
  EXPECT_EQ(select("SELECT count(*) AS n FROM sqlite_schema"), R"([{"n":0}])");
}

// Files go in the order database, "-wal", "-shm". The folder blocks the second step, so the first
// file is already gone and the third remains: a failed destroy can be partial.
TEST_F(Lifecycle, DestroyStopsAtTheFirstRefusedDeletion) {
  std::filesystem::create_directories(dir / "db/main.sqlite-wal");  // a folder is never removed
  write_bytes(dir / "db/main.sqlite", 3);
  write_bytes(dir / "db/main.sqlite-shm", 3);
  auto destroyed = destroy_database(registry, "main");
  ASSERT_FALSE(destroyed);
  EXPECT_EQ(destroyed.error().message, "suppression : accès refusé");
  EXPECT_FALSE(std::filesystem::exists(dir / "db/main.sqlite"));
  EXPECT_TRUE(std::filesystem::exists(dir / "db/main.sqlite-shm"));
}

TEST_F(Lifecycle, SizeCountsDatabaseAndLogOnly) {
  // Each call measures again, so the files written between calls show up in the next result.
  auto size = [&] { return *database_size(registry, "main"); };
  EXPECT_EQ(size(), 0u);
  std::filesystem::create_directories(dir / "db");
  write_bytes(dir / "db/main.sqlite", 100);
  EXPECT_EQ(size(), 100u);
  // The 1000 bytes of "-shm" must not count: the total stays 100, then becomes 100 + 10 = 110 with
  // the log.
  write_bytes(dir / "db/main.sqlite-shm", 1000);
  EXPECT_EQ(size(), 100u);
  write_bytes(dir / "db/main.sqlite-wal", 10);
  EXPECT_EQ(size(), 110u);
  EXPECT_TRUE(registry.databases.empty());  // measuring opens nothing
}

TEST_F(Lifecycle, SizeFailsOnAnUnreadablePath) {
  // With a file in the folder's place, the lookup fails with ENOTDIR. Only a missing file counts
  // as zero bytes; other failures are reported.
  write_bytes(dir / "db", 1);  // the databases folder is a file
  auto size = database_size(registry, "main");
  ASSERT_FALSE(size);
  EXPECT_STREQ(size.error().code, "io_error");
  EXPECT_EQ(size.error().message, "taille de la base : NotADirectory");
}

TEST_F(Lifecycle, BadNamesTouchNothing) {
  const std::string eighty_one(81, 'a');
  for (const std::string& name : {eighty_one, std::string(), std::string("a.b"), std::string("a/b"),
                                  std::string("a b"), std::string("con"), std::string("LPT1")}) {
    // Both calls run before the loop body, so each name is tried on close and on destroy before
    // the results are checked.
    for (const auto& result : {close_database(registry, name), destroy_database(registry, name)}) {
      ASSERT_FALSE(result) << name;
      EXPECT_STREQ(result.error().code, "invalid_name");
      EXPECT_EQ(result.error().message, "nom de base invalide");
    }
    EXPECT_FALSE(database_size(registry, name)) << name;
  }
  // After all the refused names, not even the databases folder has been created.
  EXPECT_FALSE(std::filesystem::exists(dir / "db"));
}

}  // namespace
}  // namespace ombrail
