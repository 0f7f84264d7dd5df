#include "backups/set_aside_database.h"

#include <gtest/gtest.h>

#include "database/batch.h"
#include "database/query.h"
#include "paths/database_files.h"
#include "support/backup_support.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::query_text;
using testing::read_file;
using testing::ScopedTimeZone;
using testing::TempDir;
using testing::utc;
using testing::write_file;

class SetAsideTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(databases_); }

  CommandResult<SetAsideFile> set_aside(std::string_view name) {
    return set_aside_database_at(*registry_, name, utc(2024, 1, 15, 12, 0, 0));
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(databases_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedTimeZone zone_{"UTC0"};
  TempDir dir_;
  std::filesystem::path databases_ = dir_ / "db";
  std::shared_ptr<DatabaseRegistry> registry_ = std::make_shared<DatabaseRegistry>(databases_);
};

TEST(SetAsideName, DatedAndNumberedWithAPointNoDatabaseNameHas) {
  EXPECT_EQ(set_aside_file_name("ombrail-u1", "20240115-120000", 0), "ombrail-u1.damaged-20240115-120000.sqlite");
  EXPECT_EQ(set_aside_file_name("ombrail-u1", "20240115-120000", 12), "ombrail-u1.damaged-20240115-120000-12.sqlite");
  EXPECT_FALSE(validate_db_name("ombrail-u1.damaged-20240115-120000"));
}

// A damaged file with both companions, no connection open: all three move,
// byte for byte, under names that keep them paired, and nothing is deleted.
TEST_F(SetAsideTest, MovesTheFileAndItsCompanionsTogether) {
  write_file(databases_ / "notes.sqlite", "pas une base");
  write_file(databases_ / "notes.sqlite-wal", "journal");
  write_file(databases_ / "notes.sqlite-shm", "index");
  auto kept = set_aside("notes");
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(kept->name, "notes.damaged-20240115-120000.sqlite");
  EXPECT_EQ(kept->path, (databases_ / kept->name).string());
  EXPECT_EQ(files(), (std::vector<std::string>{"notes.damaged-20240115-120000.sqlite",
                                               "notes.damaged-20240115-120000.sqlite-shm",
                                               "notes.damaged-20240115-120000.sqlite-wal"}));
  EXPECT_EQ(read_file(kept->path), "pas une base");
  EXPECT_EQ(read_file(kept->path + "-wal"), "journal");
  EXPECT_EQ(read_file(kept->path + "-shm"), "index");
}

// The page's own connection is closed first; the kept file holds what was
// written, and the next command on the name starts an empty database.
TEST_F(SetAsideTest, ClosesTheOpenConnectionAndTheNextOpenStartsEmpty) {
  ASSERT_TRUE(execute_batch(*registry_, "notes", nlohmann::json::parse(R"j([
      {"sql": "CREATE TABLE outbox (data TEXT)"}, {"sql": "INSERT INTO outbox VALUES ('pas encore envoyé')"}])j")));
  auto kept = set_aside("notes");
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(query_text(kept->path, "SELECT data FROM outbox"), "pas encore envoyé");
  auto tables = select_rows_json(*registry_, "notes", "SELECT count(*) AS n FROM sqlite_schema", std::nullopt);
  ASSERT_TRUE(tables) << tables.error().message;
  EXPECT_EQ(*tables, R"([{"n":0}])");
}

// Twice in one second, and a name whose companion alone is taken: never
// replaced, the next number is used.
TEST_F(SetAsideTest, NeverReplacesAnEarlierKeptFile) {
  write_file(databases_ / "notes.sqlite", "premier");
  ASSERT_TRUE(set_aside("notes"));
  write_file(databases_ / "notes.damaged-20240115-120000-1.sqlite-wal", "étranger");
  write_file(databases_ / "notes.sqlite", "second");
  auto kept = set_aside("notes");
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(kept->name, "notes.damaged-20240115-120000-2.sqlite");
  EXPECT_EQ(read_file(databases_ / "notes.damaged-20240115-120000.sqlite"), "premier");
  EXPECT_EQ(read_file(kept->path), "second");
  EXPECT_EQ(read_file(databases_ / "notes.damaged-20240115-120000-1.sqlite-wal"), "étranger");
}

// A folder where the file should be can never open as a database: it is moved
// aside with what it holds, and the name opens again.
TEST_F(SetAsideTest, MovesAFolderStandingInTheFilesPlace) {
  std::filesystem::create_directories(databases_ / "notes.sqlite");
  write_file(databases_ / "notes.sqlite" / "dedans", "gardé");
  ASSERT_FALSE(select_rows(*registry_, "notes", "SELECT 1", std::nullopt));
  auto kept = set_aside("notes");
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(read_file(std::filesystem::path(kept->path) / "dedans"), "gardé");
  EXPECT_TRUE(select_rows(*registry_, "notes", "SELECT 1", std::nullopt));
}

TEST_F(SetAsideTest, RefusesBadNamesAndAnAbsentDatabase) {
  struct Case {
    std::string name;
    const char* code;
  };
  for (const auto& [name, code] : {Case{"../notes", "invalid_name"}, Case{"/tmp/notes", "invalid_name"},
                                   Case{"con", "invalid_name"}, Case{"", "invalid_name"},
                                   Case{"absente", "db_not_found"}}) {
    auto kept = set_aside(name);
    ASSERT_FALSE(kept) << name;
    EXPECT_STREQ(kept.error().code, code) << name;
  }
  EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace ombrail
