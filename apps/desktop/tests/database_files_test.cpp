/*
 * Covers the path from a database name to its files on disk, and the closing of a connection. A
 * name is validated first, then joined to the registry's folder, and the resulting path gives the
 * set of three files SQLite may keep: the database, "-wal" and "-shm". Removal is tested on real
 * files in a temporary folder, and closing on real SQLite handles.
 */
#include "database/close_connection.h"
#include "database/database_registry.h"
#include "paths/database_files.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ombrail {
namespace {

using ombrail::testing::TempDir;

TEST(ValidateDbName, Table) {
  const std::string eighty(80, 'a');
  struct Case {
    std::string name;
    bool valid;
  };
  // The length limit is inclusive: 80 characters pass, 81 fail. Dots, blanks, slashes, colons and
  // accented letters are refused. Device names are refused whatever their case, but only as the
  // whole name, and COM or LPT only with a single digit: "Com9" fails, while "COM", "COM10" and
  // "LPT-1" pass.
  const Case cases[] = {
      {"", false},          {eighty, true},       {eighty + "a", false}, {"Notes_2024-b", true},
      {"notes.db", false},  {"a b", false},       {"a/b", false},        {"a\\b", false},
      {"c:", false},        {"émile", false},     {"con", false},        {"Nul", false},
      {"aux", false},       {"prn", false},       {"com0", false},       {"Com9", false},
      {"LPT0", false},      {"lpt7", false},      {"COM", true},         {"LPT", true},
      {"COM10", true},      {"LPT-1", true},      {"CON1", true},        {"NULL", true},
      {"CONS", true},       {"CON-1", true},
  };
  for (const auto& c : cases) {
    auto result = validate_db_name(c.name);
    EXPECT_EQ(result.has_value(), c.valid) << c.name;
    if (result) {
      EXPECT_EQ(*result, c.name);
    } else {
      EXPECT_STREQ(result.error().code, "invalid_name");
      EXPECT_EQ(result.error().message, "nom de base invalide");
    }
  }
}

TEST(DatabasePath, JoinsWithoutTouchingDisk) {
  // This folder does not exist, so getting a path back shows that nothing is looked up or created.
  DatabaseRegistry registry("/nonexistent/db");
  auto path = database_path(registry, "notes");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->string(), "/nonexistent/db/notes.sqlite");
  EXPECT_FALSE(database_path(registry, "con"));
}

TEST(DatabaseFiles, SuffixesAndFileSet) {
  EXPECT_EQ(path_with_suffix("/d/notes.sqlite", "-wal").string(), "/d/notes.sqlite-wal");
  auto set = database_file_set("/d/notes.sqlite");
  EXPECT_EQ(set[0].string(), "/d/notes.sqlite");
  EXPECT_EQ(set[1].string(), "/d/notes.sqlite-wal");
  EXPECT_EQ(set[2].string(), "/d/notes.sqlite-shm");
  // A folder already ending in a slash does not get a second one.
  EXPECT_EQ(join_path("/d/", "x.sqlite").string(), "/d/x.sqlite");
}

void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(RemoveFileIfExists, MissingReadOnlyAndFolder) {
  TempDir dir;
  EXPECT_TRUE(remove_file_if_exists(dir / "missing"));
  // A missing parent folder counts as a missing file, hence as success.
  EXPECT_TRUE(remove_file_if_exists(dir / "missing-folder/file"));

  touch(dir / "read-only");
  ::chmod((dir / "read-only").c_str(), 0444);
  // Unlinking needs write permission on the folder, not on the file, so mode 0444 does not prevent
  // it.
  EXPECT_TRUE(remove_file_if_exists(dir / "read-only"));
  EXPECT_FALSE(std::filesystem::exists(dir / "read-only"));

  std::filesystem::create_directory(dir / "folder");
  auto result = remove_file_if_exists(dir / "folder");
  ASSERT_FALSE(result);
  EXPECT_STREQ(result.error().code, "io_error");
  // A folder is reported as access refused, not with the IsADirectory name that EISDIR gets in
  // map_io_error.
  EXPECT_EQ(result.error().message, "suppression : accès refusé");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

// The folder stands first in the file set, so its failure comes before the two removals that must
// still happen. destroy_database differs: it stops at the first failure.
TEST(RemoveDatabaseFiles, GoesOnPastFailures) {
  TempDir dir;
  std::filesystem::create_directory(dir / "notes.sqlite");  // cannot be removed
  touch(dir / "notes.sqlite-wal");
  touch(dir / "notes.sqlite-shm");
  remove_database_files(dir / "notes.sqlite");
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(dir / "notes.sqlite-wal"));
  EXPECT_FALSE(std::filesystem::exists(dir / "notes.sqlite-shm"));
}

TEST(CloseConnection, SucceedsOrMapsBusy) {
  TempDir dir;
  OpenDatabase database;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "a.sqlite").c_str(), &db), SQLITE_OK);
  database.connection.reset(db);
  EXPECT_TRUE(close_connection(std::move(database)));

  OpenDatabase busy;
  ASSERT_EQ(sqlite3_open((dir / "b.sqlite").c_str(), &db), SQLITE_OK);
  busy.connection.reset(db);
  sqlite3_stmt* unfinished = nullptr;
  // A statement that is not finalized makes sqlite3_close fail with SQLITE_BUSY and leave the
  // handle open.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT 1", -1, &unfinished, nullptr), SQLITE_OK);
  auto result = close_connection(std::move(busy));
  ASSERT_FALSE(result);
  EXPECT_STREQ(result.error().code, "sql_error");
  // The statement must go first, or sqlite3_close would fail again and leak the handle.
  sqlite3_finalize(unfinished);  // the handle stayed open; the test frees it
  sqlite3_close(db);
}

}  // namespace
}  // namespace ombrail
