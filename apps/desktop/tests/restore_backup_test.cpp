/*
 * Follows a restore through its two halves. The first checks that the path is a listed backup of
 * the database, validates its content, leaves a copy beside the live file as .restore-pending, and
 * closes the registry for good. The second, finish_pending_restores, runs at the next start and
 * puts that copy in place of the database. The tests check at each stage which files exist,
 * whether the registry is closing and how many connections it holds, because a refusal must leave
 * all of that as it was.
 */
#include "backups/restore_backup.h"

#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "backups/run_backup.h"
#include "database/batch.h"
#include "database/query.h"
#include "paths/database_files.h"
#include "support/backup_support.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::create_account_database;
using testing::query_text;
using testing::read_file;
using testing::TempDir;
using testing::utc;
using testing::write_file;
using testing::write_settings;

// A live database notes with one backup of it in the chosen folder, and a
// later change to the live database that the backup does not hold.
class RestoreTest : public ::testing::Test {
 protected:
  // The order matters: the backup is made before the second row is inserted, so the live database
  // holds two rows in docs and the backup one. Counting them later tells which file is in place.
  // The batch also leaves one connection open in the registry, which the tests count on.
  void SetUp() override {
    std::filesystem::create_directories(backups_);
    std::filesystem::create_directories(databases_);
    create_account_database(databases_ / "notes.sqlite");
    write_settings(config_, backups_.string());
    auto made = run_backup_at(*registry_, config_, "notes", utc(2024, 1, 15, 12, 0, 0));
    ASSERT_TRUE(made) << made.error().message;
    backup_ = made->path;
    ASSERT_TRUE(execute_batch(*registry_, "notes",
                              nlohmann::json::parse(R"j([{"sql": "INSERT INTO docs(body) VALUES ('plus tard')"}])j")));
  }

  CommandResult<> restore(std::string_view name, const std::string& path) {
    return restore_backup(*registry_, config_, name, path);
  }

  // Locks the registry's mutex itself, so a caller must not be holding it.
  std::size_t open_connections() {
    std::lock_guard lock(registry_->mutex);
    return registry_->databases.size();
  }

  // The side files count too: opening the staged copy with SQLite can create a -wal and a -shm
  // next to it.
  bool staging_left() const {
    for (const char* suffix : {".restore-pending.tmp", ".restore-pending.tmp-wal", ".restore-pending.tmp-shm"}) {
      if (std::filesystem::exists(path_with_suffix(databases_ / "notes.sqlite", suffix))) return true;
    }
    return false;
  }

  // Declared first because the paths below are built from it; being destroyed last, it also
  // outlives the fixture's hold on the registry.
  TempDir dir_;
  std::filesystem::path backups_ = dir_ / "sauvegardes";
  std::filesystem::path databases_ = dir_ / "data" / "db";
  std::filesystem::path config_ = dir_ / "config" / "backup.json";
  std::shared_ptr<DatabaseRegistry> registry_ = std::make_shared<DatabaseRegistry>(databases_);
  std::string backup_;
};

TEST_F(RestoreTest, RefusesWhatIsNotAListedBackup) {
  create_account_database(dir_ / "ailleurs.sqlite");
  // Both copies have valid content and lie in the chosen folder; only their names are wrong, one
  // without a stamp and one with another database's name.
  std::filesystem::copy_file(backup_, backups_ / "notes-copie.sqlite");
  std::filesystem::copy_file(backup_, backups_ / "autre-20240115-120000.sqlite");
  const std::string unknown = "sauvegarde inconnue";
  struct Case {
    std::string name;
    std::string path;
    const char* code;
    std::string message;
  };
  // The two "con" rows fix the order of the checks: with a missing file the answer is about the
  // backup, and only with a real one does the invalid name come up.
  const Case cases[] = {
      {"notes", (dir_ / "absent.sqlite").string(), "invalid_backup", unknown},
      {"con", (dir_ / "absent.sqlite").string(), "invalid_backup", unknown},
      {"con", backup_, "invalid_name", "nom de base invalide"},
      {"notes", (dir_ / "ailleurs.sqlite").string(), "invalid_backup", unknown},
      {"notes", (backups_ / "notes-copie.sqlite").string(), "invalid_backup", unknown},
      {"notes", (backups_ / "autre-20240115-120000.sqlite").string(), "invalid_backup", unknown},
      {"autre", backup_, "invalid_backup", unknown},
  };
  for (const auto& c : cases) {
    auto refused = restore(c.name, c.path);
    ASSERT_FALSE(refused) << c.path;
    EXPECT_STREQ(refused.error().code, c.code) << c.path;
    EXPECT_EQ(refused.error().message, c.message) << c.path;
  }
  // Without settings, the absent folder choice is reported ahead of both the bad name and the bad
  // path.
  std::filesystem::remove(config_);
  auto disabled = restore("con", (dir_ / "absent.sqlite").string());
  ASSERT_FALSE(disabled);
  EXPECT_STREQ(disabled.error().code, "backup_disabled");

  EXPECT_FALSE(staging_left());
  EXPECT_FALSE(registry_->closing);
  // The one connection is the one SetUp's batch opened; a refusal must not close it.
  EXPECT_EQ(open_connections(), 1u);
}

TEST_F(RestoreTest, ABackupThatFailsValidationChangesNothing) {
  const auto pending = databases_ / "notes.sqlite.restore-pending";
  // Stands for a restore staged earlier and not yet applied. It may be replaced only by a copy
  // that passed validation, while the .tmp leftovers are cleared even when the new attempt fails.
  write_file(pending, "ancienne restauration");
  write_file(path_with_suffix(databases_ / "notes.sqlite", ".restore-pending.tmp"), "restes");
  // The file keeps its listed name, so the refusal can only come from its content.
  testing::run_sql(backup_, "PRAGMA user_version = 0");
  auto refused = restore("notes", backup_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "ce n'est pas une base Ombrail");
  EXPECT_EQ(read_file(pending), "ancienne restauration");
  EXPECT_FALSE(staging_left());
  EXPECT_FALSE(registry_->closing);
  EXPECT_EQ(open_connections(), 1u);
}

TEST_F(RestoreTest, StagesThenTheNextStartPutsItInPlace) {
  // A second open database shows that staging one restore closes them all, not just the database
  // being restored.
  ASSERT_TRUE(execute_batch(*registry_, "autre", nlohmann::json::parse(R"j([{"sql": "CREATE TABLE t(x)"}])j")));
  ASSERT_EQ(open_connections(), 2u);
  // Named through a link to the folder and a redundant component.
  const auto link = dir_ / "lien";
  ASSERT_EQ(::symlink(backups_.c_str(), link.c_str()), 0);
  // Spells the path as lien/./notes-….sqlite, which matches no listed path as text; it has to be
  // recognised by the file it leads to.
  const std::string written = (link / "." / std::filesystem::path(backup_).filename()).string();

  ASSERT_TRUE(restore("notes", written));
  const auto pending = databases_ / "notes.sqlite.restore-pending";
  EXPECT_TRUE(read_file(pending) == read_file(backup_));
  EXPECT_FALSE(staging_left());
  // The live database is left to the next start, with its later change.
  EXPECT_EQ(query_text(databases_ / "notes.sqlite", "SELECT count(*) FROM docs"), "2");
  EXPECT_TRUE(registry_->closing);
  EXPECT_EQ(open_connections(), 0u);
  // "nouvelle" was never opened: a closing registry refuses new databases as well as those it
  // held.
  for (const char* name : {"notes", "autre", "nouvelle"}) {
    auto refused = select_rows(*registry_, name, "SELECT 1", std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_STREQ(refused.error().code, "db_closing");
    EXPECT_EQ(refused.error().message, "l'application redémarre");
  }

  // The next start: leftovers of an interrupted restore go, the pending file
  // takes the database's place, an invalid stem is left alone.
  write_file(databases_ / "x.sqlite.restore-pending.tmp", "restes");
  write_file(databases_ / "x.sqlite.restore-pending.tmp-wal", "restes");
  write_file(databases_ / "con.sqlite.restore-pending", "ignoré");
  // A shared-memory file of the replaced database must not stay beside the new one, which it does
  // not describe.
  write_file(databases_ / "notes.sqlite-shm", "ancien");
  std::ostringstream errors;
  finish_pending_restores(databases_, errors);
  // Skipping the invalid stem is not a failure, so nothing is reported for it.
  EXPECT_EQ(errors.str(), "");
  EXPECT_FALSE(std::filesystem::exists(pending));
  EXPECT_FALSE(std::filesystem::exists(databases_ / "notes.sqlite-shm"));
  EXPECT_FALSE(std::filesystem::exists(databases_ / "x.sqlite.restore-pending.tmp"));
  EXPECT_FALSE(std::filesystem::exists(databases_ / "x.sqlite.restore-pending.tmp-wal"));
  EXPECT_TRUE(std::filesystem::exists(databases_ / "con.sqlite.restore-pending"));
  // Back from two rows to one: the change made after the backup is gone.
  EXPECT_EQ(query_text(databases_ / "notes.sqlite", "SELECT count(*) FROM docs"), "1");
}

TEST_F(RestoreTest, AConnectionThatWillNotCloseIsTheAnswer) {
  // A statement left unfinished keeps its connection from closing.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((databases_ / "bloquee.sqlite").c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* unfinished = nullptr;
  // sqlite3_close answers SQLITE_BUSY while a prepared statement has not been finalized, which
  // makes the failure certain.
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT 1", -1, &unfinished, nullptr), SQLITE_OK);
  {
    std::lock_guard lock(registry_->mutex);
    OpenDatabase blocked;
    // The registry's handle takes over the connection; raw is kept only to clean up at the end.
    blocked.connection.reset(raw);
    registry_->databases.emplace("a-bloquee", std::move(blocked));
  }
  ASSERT_EQ(open_connections(), 2u);

  auto refused = restore("notes", backup_);
  ASSERT_FALSE(refused);
  // The error comes after the point of no return: the pending file is in place and the registry
  // stays closing and empty, so the next start can still finish the restore.
  EXPECT_STREQ(refused.error().code, "sql_error");
  EXPECT_TRUE(std::filesystem::exists(databases_ / "notes.sqlite.restore-pending"));
  EXPECT_TRUE(registry_->closing);
  EXPECT_EQ(open_connections(), 0u);
  // The refused handle stays open until its statement ends.
  sqlite3_finalize(unfinished);
  // Possible only because the registry let go of the handle without freeing it.
  EXPECT_EQ(sqlite3_close(raw), SQLITE_OK);
}

TEST(FinishPendingRestores, AFailureIsReportedAndTheFileStays) {
  TempDir dir;
  write_file(dir / "notes.sqlite.restore-pending", "sauvegarde");
  // A folder that is not empty cannot be replaced by renaming a file over it, so the swap fails
  // whatever the user's rights.
  std::filesystem::create_directories(dir / "notes.sqlite" / "occupé");
  std::ostringstream errors;
  finish_pending_restores(dir.path(), errors, std::chrono::milliseconds(1));
  EXPECT_TRUE(errors.str().starts_with("restauration de notes reportée : io_error : restauration : ")) << errors.str();
  EXPECT_TRUE(errors.str().ends_with("\n"));
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.sqlite.restore-pending"));
}

}  // namespace
}  // namespace ombrail
