/*
 * Makes real backups into a temporary folder and checks names, content and what else the folder
 * holds afterwards. The time is passed in, so the tests decide when two runs fall in the same
 * second and must take numbered names. A run picks a free name, copies the database, then deletes
 * the oldest backups beyond the number set in the settings. Comparing the whole folder listing
 * catches leftovers of a copy as well as files deleted by mistake.
 */
#include "backups/run_backup.h"

#include <atomic>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "database/batch.h"
#include "database/close_connection.h"
#include "paths/database_files.h"
#include "support/backup_support.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::create_account_database;
using testing::query_text;
using testing::ScopedTimeZone;
using testing::TempDir;
using testing::utc;
using testing::write_file;
using testing::write_settings;

// The stamp that now_ gives in the fixture's UTC0 zone; another zone would shift the hour and
// break the expected names.
constexpr const char* S = "20240115-120000";

// A databases folder with the database notes, and a backup folder chosen.
class RunBackupTest : public ::testing::Test {
 protected:
  // Ten backups are kept unless a test writes other settings, so the tests making four, five or
  // six of them see no rotation.
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "db");
    std::filesystem::create_directories(backups_);
    create_account_database(dir_ / "db" / "notes.sqlite");
    write_settings(config_, backups_.string(), 10);
  }

  CommandResult<BackupEntry> run(time_t now, std::string_view name = "notes") {
    return run_backup_at(registry_, config_, name, now);
  }

  std::set<std::string> folder_names() const {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(backups_)) names.insert(item.path().filename());
    return names;
  }

  // Set before the other members and restored after them, so the whole life of the fixture runs in
  // one zone.
  ScopedTimeZone zone_{"UTC0"};
  TempDir dir_;
  // The apostrophe and the accent are there on purpose: a path placed in SQL without escaping
  // would end at the apostrophe.
  std::filesystem::path backups_ = dir_ / "sauvegardes d'Émile";
  std::filesystem::path config_ = dir_ / "config" / "backup.json";
  DatabaseRegistry registry_{dir_ / "db"};
  const time_t now_ = utc(2024, 1, 15, 12, 0, 0);
};

TEST_F(RunBackupTest, RunsInOneSecondTakeNumberedNames) {
  // A folder holding a candidate name makes that name taken, not an error: the four runs get no
  // number, -1, -2 and -4.
  std::filesystem::create_directory(backups_ / ("notes-" + std::string(S) + "-3.sqlite"));
  std::vector<BackupEntry> made;
  for (int i = 0; i < 4; ++i) {
    auto entry = run(now_);
    ASSERT_TRUE(entry) << entry.error().message;
    made.push_back(*entry);
  }
  EXPECT_EQ(made[0].name, "notes-" + std::string(S) + ".sqlite");
  EXPECT_EQ(made[1].name, "notes-" + std::string(S) + "-1.sqlite");
  EXPECT_EQ(made[2].name, "notes-" + std::string(S) + "-2.sqlite");
  EXPECT_EQ(made[3].name, "notes-" + std::string(S) + "-4.sqlite");  // -3 is a folder

  const auto& first = made[0];
  EXPECT_EQ(first.path, (backups_ / first.name).string());
  EXPECT_EQ(first.size, std::filesystem::file_size(first.path));
  // Seconds turned into milliseconds: 1705320000 becomes 1705320000000.
  EXPECT_EQ(first.createdAt, now_ * 1000);
  auto listed = scan_backups(backups_, "notes");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 4u);
  // The list runs from newest to oldest, and within one second the higher number counts as newer,
  // so the unnumbered first backup comes last.
  EXPECT_EQ(listed->back().name, first.name);
  EXPECT_EQ(listed->back().createdAt, first.createdAt);

  // A complete copy: the program's tables, its rows and its version.
  EXPECT_EQ(query_text(first.path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(query_text(first.path, "SELECT body FROM docs"), "chapitre un");
  EXPECT_EQ(query_text(first.path, "PRAGMA user_version"), "1");
}

TEST_F(RunBackupTest, ConcurrentRunsNeverShareOrLoseAFile) {
  std::vector<std::thread> threads;
  // Sized before the threads start: each thread writes its own element, so no lock is needed and
  // nothing is moved under them.
  std::vector<std::optional<BackupEntry>> made(6);
  for (std::size_t i = 0; i < made.size(); ++i) {
    // The index is captured by value because the loop goes on changing its own.
    threads.emplace_back([&, i] {
      if (auto entry = run(now_)) made[i] = *entry;
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> names;
  for (const auto& entry : made) {
    ASSERT_TRUE(entry);
    names.insert(entry->name);
    EXPECT_EQ(query_text(entry->path, "PRAGMA integrity_check"), "ok") << entry->name;
  }
  EXPECT_EQ(names.size(), made.size());
  // Equal sets also mean that no partial file was left behind by the runs competing for names.
  EXPECT_EQ(folder_names(), names);
}

TEST_F(RunBackupTest, RotationKeepsTheNewestAndNeverTheOthersFiles) {
  // Three are kept, counting the new one, so only the two newest older files, of the 14th and the
  // 13th, remain.
  write_settings(config_, backups_.string(), 3);
  const std::vector<std::string> older = {"notes-20240110-080000.sqlite", "notes-20240111-080000.sqlite",
                                          "notes-20240112-080000.sqlite", "notes-20240113-080000.sqlite",
                                          "notes-20240114-080000.sqlite"};
  // Each misses the pattern in one way: another database, no stamp, or text after .sqlite. Their
  // age must not matter, although two of them are older than any backup of notes.
  const std::vector<std::string> others = {"autre-20200101-000000.sqlite", "notes-sans-date.sqlite",
                                           "notes-20200101-000000.sqlite-wal"};
  for (const auto& name : older) write_file(backups_ / name, "ancienne");
  for (const auto& name : others) write_file(backups_ / name, "autre");

  auto entry = run(now_);
  ASSERT_TRUE(entry) << entry.error().message;
  std::set<std::string> expected = {entry->name, older[4], older[3]};
  expected.insert(others.begin(), others.end());
  EXPECT_EQ(folder_names(), expected);
}

TEST_F(RunBackupTest, KeepOneNeverDeletesTheNewBackup) {
  // Going by stamps alone, the file from 2030 would be the one kept and the backup just made would
  // be deleted. The new file has to be spared first, which leaves no room for the other.
  write_settings(config_, backups_.string(), 1);
  // Stamped in the future: the clock was set back since.
  write_file(backups_ / "notes-20300101-000000.sqlite", "future");
  auto entry = run(now_);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(std::filesystem::exists(entry->path));
  EXPECT_EQ(folder_names(), std::set<std::string>{entry->name});
}

TEST_F(RunBackupTest, RefusalsLeaveTheFolderUnchanged) {
  write_file(backups_ / "notes-20240101-000000.sqlite", "x");
  const auto before = folder_names();
  struct Case {
    std::string name;
    std::optional<std::string> folder;  // nullopt: no folder chosen
    const char* code;
    std::string message;
  };
  // The row for "con" has no folder either, so it shows that the name is checked before the
  // settings.
  const Case cases[] = {
      {"absente", backups_.string(), "db_not_found", "aucune base locale à sauvegarder"},
      {"con", std::nullopt, "invalid_name", "nom de base invalide"},
      {"notes", std::nullopt, "backup_disabled", "aucun dossier de sauvegarde choisi"},
      {"notes", (dir_ / "absent").string(), "backup_folder_missing", "dossier de sauvegarde introuvable"},
  };
  for (const auto& c : cases) {
    // The settings file persists between cases, so a case without a folder has to remove what the
    // previous one wrote.
    if (c.folder) write_settings(config_, *c.folder); else std::filesystem::remove(config_);
    auto refused = run(now_, c.name);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_STREQ(refused.error().code, c.code);
    EXPECT_EQ(refused.error().message, c.message);
    EXPECT_EQ(folder_names(), before);
  }

  // Every name of the second taken: refused before the database is looked at.
  write_settings(config_, backups_.string());
  write_file(backups_ / ("absente-" + std::string(S) + ".sqlite"), "x");
  // With the unnumbered file this takes 1000 names, the last being -999. The database "absente"
  // does not exist, yet the answer is about the names, which fixes the order of the two checks.
  for (int n = 1; n <= 999; ++n) {
    write_file(backups_ / ("absente-" + std::string(S) + "-" + std::to_string(n) + ".sqlite"), "x");
  }
  const auto full = folder_names();
  auto refused = run(now_, "absente");
  ASSERT_FALSE(refused);
  EXPECT_STREQ(refused.error().code, "backup_failed");
  EXPECT_EQ(refused.error().message, "trop de sauvegardes à la même seconde");
  // Far more files than the ten to keep, and still none is deleted: rotation belongs to a backup
  // that succeeded.
  EXPECT_EQ(folder_names(), full);
}

TEST_F(RunBackupTest, ACopyThatFailsLeavesNoFile) {
  // Not a database at all: SQLite refuses to read it, and the claimed name is released.
  write_file(dir_ / "db" / "abimee.sqlite", std::string(4096, 'z'));
  auto failed = run(now_, "abimee");
  ASSERT_FALSE(failed);
  EXPECT_STREQ(failed.error().code, "sql_error");
  EXPECT_TRUE(folder_names().empty());
}

TEST_F(RunBackupTest, BackupWhileBatchesRunHoldsWholeBatches) {
  // Every batch inserts this many rows under one lot number, so a copy that caught a batch halfway
  // would hold a lot with fewer.
  constexpr int ROWS_PER_BATCH = 40;
  auto& registry = registry_;
  ASSERT_TRUE(execute_batch(registry, "notes",
                            nlohmann::json::parse(R"j([{"sql": "CREATE TABLE lignes(lot INTEGER, n INTEGER)"}])j")));
  // Both are shared between the writer and this thread, hence atomic: one ends the writer's loop,
  // the other tells how far it has come.
  std::atomic<bool> stop{false};
  std::atomic<int> batches{0};
  std::thread writer([&] {
    for (int lot = 0; !stop; ++lot) {
      nlohmann::json statements = nlohmann::json::array();
      for (int n = 0; n < ROWS_PER_BATCH; ++n) {
        statements.push_back({{"sql", "INSERT INTO lignes VALUES (?1, ?2)"}, {"params", {lot, n}}});
      }
      if (execute_batch(registry, "notes", nlohmann::json::parse(statements.dump()))) ++batches;
    }
  });
  std::vector<BackupEntry> made;
  for (int i = 0; i < 5; ++i) {
    while (batches < (i + 1) * 20) std::this_thread::yield();
    // Copy i starts after at least (i + 1) * 20 batches, so 20, 40 and so on up to 100, with the
    // writer still running. Adding i to the time gives each copy a second of its own.
    auto entry = run(now_ + i);
    ASSERT_TRUE(entry) << entry.error().message;
    made.push_back(*entry);
  }
  stop = true;
  writer.join();

  for (const auto& entry : made) {
    EXPECT_EQ(query_text(entry.path, "PRAGMA integrity_check"), "ok");
    // Counts the lots whose size is not 40; "0" means that no batch was cut in two.
    EXPECT_EQ(query_text(entry.path, "SELECT count(*) FROM (SELECT lot FROM lignes GROUP BY lot HAVING count(*) <> " +
                                         std::to_string(ROWS_PER_BATCH) + ")"),
              "0");
    // Without this, an empty table would pass the check above.
    EXPECT_NE(query_text(entry.path, "SELECT count(*) FROM lignes"), "0");
  }
}

TEST(VacuumInto, RefusesANonEmptyTarget) {
  TempDir dir;
  create_account_database(dir / "source.sqlite");
  write_file(dir / "cible.sqlite", "occupé");
  sqlite3* raw = nullptr;
  // Read-only access is enough, since VACUUM INTO writes to the target and not to its source.
  ASSERT_EQ(sqlite3_open_v2((dir / "source.sqlite").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ConnectionHandle connection(raw);
  auto refused = vacuum_into(raw, (dir / "cible.sqlite").string());
  ASSERT_FALSE(refused);
  EXPECT_STREQ(map_sql_error(std::move(refused).error()).code, "sql_error");
  // The refusal must also leave the existing content alone.
  EXPECT_EQ(testing::read_file(dir / "cible.sqlite"), "occupé");
  ASSERT_TRUE(vacuum_into(raw, (dir / "l'autre cible.sqlite").string()));
  // raw and connection name the same handle. It is closed by hand here, so connection is passed
  // along with the result and must not close it a second time.
  EXPECT_TRUE(map_close_error(sqlite3_close(raw), std::move(connection)));
}

}  // namespace
}  // namespace ombrail
