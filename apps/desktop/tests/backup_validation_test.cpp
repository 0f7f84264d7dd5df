/*
 * Runs backup files through copying and then validation, and compares the resulting error text.
 * Copying turns away files without the full SQLite header before a staging file exists; the other
 * faults come out only when the staged copy is validated. The table test also checks that neither
 * the backup nor its copy changes on the way. Two smaller tests cover replaced or missing files
 * and the list of required tables.
 */
#include "backups/backup_validation.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "support/backup_support.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::create_account_database;
using testing::read_file;
using testing::run_sql;
using testing::TempDir;
using testing::write_file;

const std::string NOT_SQLITE = "ce fichier n'est pas une base SQLite";
const std::string NOT_OURS = "ce n'est pas une base Ombrail";

// The outcome of copying then validating, as a restore does: "" on success.
std::string stage(const std::filesystem::path& backup, const std::filesystem::path& staging) {
  // A failed copy ends here, so validation only ever sees a staging file that was fully copied.
  auto copied = copy_backup_file(backup, staging);
  if (!copied) return std::string(copied.error().code) + " : " + copied.error().message;
  auto valid = validate_staged_backup(staging);
  if (!valid) return std::string(valid.error().code) + " : " + valid.error().message;
  return "";
}

// Overwrites part of one page in the middle of the file's b-tree pages.
void damage_a_page(const std::filesystem::path& path) {
  std::string bytes = read_file(path);
  const std::size_t page_size = 4096;
  // Picks the third page from the end: a file of 100 pages gives index 97, and the damage starts
  // at byte 97 * 4096 + 2048 = 399360. The file needs at least three pages, as the unsigned
  // subtraction would wrap below that.
  const std::size_t page = bytes.size() / page_size - 3;
  bytes.replace(page * page_size + page_size / 2, 200, std::string(200, '\xFF'));
  write_file(path, bytes);
}

TEST(ValidateBackup, FailureTable) {
  TempDir dir;
  // The explicit length keeps the final NUL, the header's 16th byte; reading it as a plain C
  // string would stop at 15.
  const std::string header("SQLite format 3\0", 16);
  struct Case {
    const char* label;
    std::function<void(const std::filesystem::path&)> make;
    std::string outcome;
    // False when the copy step refuses the file before creating its target.
    bool staging_created;
  };
  const Case cases[] = {
      {"empty", [](auto& p) { write_file(p, ""); }, "invalid_backup : " + NOT_SQLITE, false},
      {"short", [](auto& p) { write_file(p, "SQLite format"); }, "invalid_backup : " + NOT_SQLITE, false},
      {"16th byte", [](auto& p) { write_file(p, "SQLite format 3!" + std::string(4096, '\0')); },
       "invalid_backup : " + NOT_SQLITE, false},
      {"header only", [&](auto& p) { write_file(p, header + std::string(8000, 'x')); },
       "invalid_backup : sauvegarde illisible", true},
      {"damaged page",
       [](auto& p) {
         create_account_database(p);
         // A rollback journal keeps the rows in the main file, the one that gets damaged, and not
         // in a separate WAL. 3000 rows of 50 digits make at least 150,000 bytes, some 36 pages,
         // so the chosen page exists.
         run_sql(p, "PRAGMA journal_mode=DELETE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 3000) INSERT INTO docs(body) SELECT printf('%050d', i) FROM n;");
         damage_a_page(p);
       },
       "invalid_backup : sauvegarde endommagée", true},
      {"version 0", [](auto& p) { create_account_database(p, 0); }, "invalid_backup : " + NOT_OURS, true},
      {"version -3", [](auto& p) { create_account_database(p, -3); }, "invalid_backup : " + NOT_OURS, true},
      {"table missing", [](auto& p) { create_account_database(p, 1, "search_indexes"); },
       "invalid_backup : " + NOT_OURS, true},
      {"view in place of a table",
       [](auto& p) {
         create_account_database(p, 1, "search_indexes");
         run_sql(p, "CREATE VIEW search_indexes AS SELECT 1");
       },
       "invalid_backup : " + NOT_OURS, true},
      {"name in other case",
       [](auto& p) {
         create_account_database(p, 1, "search_indexes");
         // SQLite itself treats both spellings as one table, but the required names are matched by
         // exact case.
         run_sql(p, "CREATE TABLE Search_Indexes(x)");
       },
       "invalid_backup : " + NOT_OURS, true},
      {"version 5 with more tables",
       [](auto& p) {
         create_account_database(p, 5);
         run_sql(p, "CREATE TABLE encore(x)");
       },
       "", true},
  };
  for (const auto& c : cases) {
    const auto backup = dir / (std::string(c.label) + ".sqlite");
    const auto staging = dir / (std::string(c.label) + ".staging");
    c.make(backup);
    // Taken before staging, so that a change made to either file by copying or validation shows up
    // below.
    const std::string before = read_file(backup);
    EXPECT_EQ(stage(backup, staging), c.outcome) << c.label;
    EXPECT_EQ(std::filesystem::exists(staging), c.staging_created) << c.label;
    if (c.staging_created) {
      EXPECT_TRUE(read_file(staging) == before) << c.label;
    }
    EXPECT_TRUE(read_file(backup) == before) << c.label;
  }
}

TEST(ValidateBackup, StagingFileIsReplacedAndReread) {
  TempDir dir;
  create_account_database(dir / "b.sqlite");
  // The old staging content is long, so a copy that overwrote without truncating could leave a
  // tail of it behind.
  write_file(dir / "staging", std::string(200000, 'o'));
  ASSERT_TRUE(copy_backup_file(dir / "b.sqlite", dir / "staging"));
  EXPECT_TRUE(read_file(dir / "staging") == read_file(dir / "b.sqlite"));

  auto gone = validate_staged_backup(dir / "absent");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "lecture de la sauvegarde : introuvable");
  auto missing = copy_backup_file(dir / "absent", dir / "staging2");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "lecture de la sauvegarde : introuvable");
}

TEST(ValidateBackup, RequiredTables) {
  std::vector<std::string> names(REQUIRED_TABLES.begin(), REQUIRED_TABLES.end());
  EXPECT_TRUE(has_required_tables(names));
  names.push_back("docs");
  names.push_back("autre");
  EXPECT_TRUE(has_required_tables(names));
  // erase needs a valid position, so this relies on outbox being among the required tables.
  names.erase(std::find(names.begin(), names.end(), "outbox"));
  EXPECT_FALSE(has_required_tables(names));
  EXPECT_FALSE(has_required_tables({}));
}

}  // namespace
}  // namespace ombrail
