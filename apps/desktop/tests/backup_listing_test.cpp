/*
 * Checks how backups are found and ordered from nothing but the files in a folder. scan_backups
 * reads the folder, keeps the regular files whose names fit the database asked for, and sorts them
 * newest first with compare_backups. backup_folder turns the settings into a usable folder or an
 * error, and list_backups joins the settings and the scan for the command. The last test covers
 * the JSON that the page receives.
 */
#include "backups/backup_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/backup_support.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::ScopedTimeZone;
using testing::TempDir;
using testing::utc;
using testing::write_file;
using testing::write_settings;

// Two stamps one second apart, in the form year, month, day, hyphen, hour, minute, second.
constexpr const char* S = "20240115-120000";
constexpr const char* T = "20240115-120001";

std::vector<std::string> names(const std::vector<BackupEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.name);
  return out;
}

// With the suffix "-2" this gives notes-20240115-120000-2.sqlite; the suffix tells apart backups
// of the same second.
std::string backup(const char* stamp, const std::string& suffix = "") {
  return "notes-" + std::string(stamp) + suffix + ".sqlite";
}

TEST(ScanBackups, FilterAndOrder) {
  // Fixes the local zone, so that the times read from the stamps agree with utc() below on every
  // machine.
  ScopedTimeZone zone("UTC0");
  TempDir dir;
  // A suffix is a hyphen and one to three digits, leading zeros included. The last stamp has the
  // right shape but is no real time, so its entry takes the file's last-write time.
  const std::vector<std::string> listed = {backup(S), backup(S, "-2"), backup(S, "-10"), backup(S, "-007"),
                                           backup(T), backup(S, "-999"), backup("99999999-999999")};
  for (const auto& name : listed) write_file(dir / name, "contenu");
  // Each name misses the pattern by one detail: four suffix digits, a sign, other letter case, a
  // digit short. Names with more text before the stamp belong to another database. The \xFF
  // literal is split so that the digits after it are not read as part of the escape.
  const std::vector<std::string> ignored = {
      backup(S, "-1000"), backup(S, "-"), backup(S, "-a"), backup(S, "+1"), "notes-" + std::string(S) + ".SQLITE",
      "Notes-" + std::string(S) + ".sqlite", "notes-2024011-120000.sqlite", "notes-20240115_120000.sqlite",
      backup(S) + "-wal", "notes.sqlite", "notes-.sqlite", "notesx-" + std::string(S) + ".sqlite",
      "notes-x-" + std::string(S) + ".sqlite", "notes-" + std::string(S) + "-" + S + ".sqlite",
      "notes-2024\xFF" "115-120000.sqlite"};
  for (const auto& name : ignored) write_file(dir / name, "x");
  // Neither a folder nor a link is a backup, whatever its name; a hard link is.
  std::filesystem::create_directory(dir / backup("20240115-110000"));
  ASSERT_EQ(::symlink((dir / backup(S)).c_str(), (dir / backup("20240115-130000")).c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent", (dir / backup("20240115-140000")).c_str()), 0);
  ASSERT_EQ(::link((dir / backup(S)).c_str(), (dir / backup("20240101-000000")).c_str()), 0);
  // The last-write time of the stamp that names no time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000, 500'000'000}};
  // UTIME_OMIT leaves the access time alone. The write time is 1000 seconds and 500 million
  // nanoseconds, hence the createdAt of 1'000'500 milliseconds below.
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / backup("99999999-999999")).c_str(), times, 0), 0);

  auto entries = scan_backups(dir.path(), "notes");
  ASSERT_TRUE(entries);
  // Newest first, and within one second the higher suffix first, compared as a number: 999, 10,
  // 007 as 7, 2, then no suffix. The impossible stamp comes last because its file time lies in
  // 1970.
  EXPECT_EQ(names(*entries), (std::vector<std::string>{backup(T), backup(S, "-999"), backup(S, "-10"),
                                                      backup(S, "-007"), backup(S, "-2"), backup(S),
                                                      backup("20240101-000000"), backup("99999999-999999")}));
  const auto& first = entries->front();
  EXPECT_EQ(first.path, (dir / backup(T)).string());
  // The text "contenu" is seven bytes long.
  EXPECT_EQ(first.size, 7u);
  EXPECT_EQ(first.createdAt, utc(2024, 1, 15, 12, 0, 1) * 1000);
  EXPECT_EQ(entries->back().createdAt, 1'000'500);

  // The file that the scan for "notes" passed over is found under its full name, so one database's
  // backups never show up in the other's list.
  auto other = scan_backups(dir.path(), "notes-x");
  ASSERT_TRUE(other);
  EXPECT_EQ(names(*other), std::vector<std::string>{"notes-x-" + std::string(S) + ".sqlite"});
}

TEST(ScanBackups, SameSecondWithoutSuffixesKeepsListingOrder) {
  // A suffix of -0 counts the same as none. With equal times neither entry goes before the other,
  // so the sort can leave them as the folder listed them.
  BackupEntry a{"/d/a", backup(S, "-0"), 1, 5000};
  BackupEntry b{"/d/b", backup(S), 1, 5000};
  EXPECT_FALSE(compare_backups("notes", a, b));
  EXPECT_FALSE(compare_backups("notes", b, a));
  // The time is again equal, so the suffix decides: 1 goes before 0.
  EXPECT_TRUE(compare_backups("notes", BackupEntry{"/d/c", backup(S, "-1"), 1, 5000}, a));
}

TEST(ScanBackups, Failures) {
  TempDir dir;
  write_file(dir / "un-fichier", "x");
  struct Case {
    std::filesystem::path folder;
    std::string name;
    const char* code;
    std::string message;
  };
  // The name is checked before the folder is opened: the first row has both faults and reports the
  // name. An empty path counts as a missing folder, but a plain file in its place is a read error.
  const Case cases[] = {
      {dir / "absent", "con", "invalid_name", "nom de base invalide"},
      {dir / "absent", "notes", "backup_folder_missing", "dossier de sauvegarde introuvable"},
      {"", "notes", "backup_folder_missing", "dossier de sauvegarde introuvable"},
      {dir / "un-fichier", "notes", "io_error", "lecture du dossier de sauvegarde : NotADirectory"},
  };
  for (const auto& c : cases) {
    auto result = scan_backups(c.folder, c.name);
    ASSERT_FALSE(result) << c.folder;
    EXPECT_STREQ(result.error().code, c.code);
    EXPECT_EQ(result.error().message, c.message);
  }
  // An existing folder without backups is a success with an empty list.
  auto empty = scan_backups(dir.path(), "notes");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(BackupFolder, RefusesAbsentAndMissingFolders) {
  TempDir dir;
  write_file(dir / "un-fichier", "x");
  // Default settings hold no folder, which means backups are switched off.
  auto disabled = backup_folder(BackupConfig{});
  ASSERT_FALSE(disabled);
  EXPECT_STREQ(disabled.error().code, "backup_disabled");
  EXPECT_EQ(disabled.error().message, "aucun dossier de sauvegarde choisi");
  // An empty string is a chosen folder that does not exist, not a switched-off backup. A plain
  // file counts as missing here, before any scan.
  for (const std::string& folder : {(dir / "absent").string(), std::string(), (dir / "un-fichier").string()}) {
    auto missing = backup_folder(BackupConfig{folder, 24, 10});
    ASSERT_FALSE(missing) << folder;
    EXPECT_STREQ(missing.error().code, "backup_folder_missing");
  }
  auto found = backup_folder(BackupConfig{dir.path().string(), 24, 10});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, dir.path());
}

TEST(ListBackups, NameFirstThenFolder) {
  TempDir dir;
  const auto config_path = dir / "config" / "backup.json";
  std::filesystem::create_directory(dir / "b");
  write_file(dir / "b" / backup(S), "x");

  // No settings file means no folder, and that gives an empty list rather than the backup_disabled
  // error of backup_folder.
  auto no_folder = list_backups(config_path, "notes");
  ASSERT_TRUE(no_folder);
  EXPECT_TRUE(no_folder->empty());
  // A bad name is refused even while no folder is chosen.
  auto refused = list_backups(config_path, "con");
  ASSERT_FALSE(refused);
  EXPECT_STREQ(refused.error().code, "invalid_name");

  // Out of bounds: the whole record falls back, the folder with it.
  write_settings(config_path, (dir / "b").string(), 500);
  // 500 lies above the limits of both numbers, so although the folder holds a backup, the list is
  // empty.
  ASSERT_TRUE(list_backups(config_path, "notes"));
  EXPECT_TRUE(list_backups(config_path, "notes")->empty());

  write_settings(config_path, (dir / "b").string() + "/", 3);
  auto listed = list_backups(config_path, "notes");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  // The folder was saved with a slash at its end, yet the path has only one between folder and
  // name.
  EXPECT_EQ(listed->front().path, (dir / "b" / backup(S)).string());
}

TEST(BackupEntryToJson, CompactWithEscapes) {
  // The largest unsigned 64-bit size must be written out in full, and a time before 1970 keeps its
  // minus sign.
  BackupEntry entry{"/d/\"q\"\\\x01é/notes.sqlite", "notes.sqlite", 18446744073709551615u, -1000};
  EXPECT_EQ(backup_entry_to_json(entry),
            "{\"path\":\"/d/\\\"q\\\"\\\\\\u0001é/notes.sqlite\",\"name\":\"notes.sqlite\","
            "\"size\":18446744073709551615,\"createdAt\":-1000}");
  EXPECT_EQ(backup_list_to_json({}), "[]");
  EXPECT_EQ(backup_list_to_json({entry, entry}),
            "[" + backup_entry_to_json(entry) + "," + backup_entry_to_json(entry) + "]");
}

}  // namespace
}  // namespace ombrail
