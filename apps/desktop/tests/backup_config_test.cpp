/*
 * Covers the two ways into the backup settings file. load_backup_config never reports an error: a
 * file it cannot accept in full gives the defaults. set_backup_config checks each value, names the
 * first one that is wrong, and replaces the file only after everything passed, by way of a
 * temporary file beside it. The tests therefore compare the file's bytes before and after a
 * refusal.
 */
#include "backups/backup_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/backup_support.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Takes the values in the order of the file's array form, so the expected results line up with
// rows such as [null, 24, 10].
BackupConfig config(std::optional<std::string> folder, std::uint32_t every_hours, std::uint32_t keep) {
  return BackupConfig{std::move(folder), every_hours, keep};
}

// One bad value discards the whole record, not just that field: an everyHours of 169 also loses a
// valid keep of 100.
TEST(LoadBackupConfig, ReaderTable) {
  const BackupConfig defaults;
  // The text is the entire content of the file, byte for byte, so rows can hold a byte order mark
  // or broken UTF-8.
  struct Case {
    std::string text;
    BackupConfig expected;
  };
  // The numbers must be written as plain unsigned integers that fit 32 bits: 24.0, 2.4e1, -0 and
  // 4294967296 all fail. A known key given twice is refused even with equal values, while unknown
  // keys may repeat. A missing folder counts as null, but both numbers are required. The array
  // form needs exactly three elements. The folder's text is not judged on reading, so an empty or
  // relative one passes here although set_backup_config refuses it.
  const Case cases[] = {
      {"", defaults},
      {" \n\t\r ", defaults},
      {R"({"everyHours": 6, "keep": 3})", config(std::nullopt, 6, 3)},
      {R"({"folder": null, "everyHours": 168, "keep": 100})", config(std::nullopt, 168, 100)},
      {R"({"folder": null, "everyHours": 169, "keep": 100})", defaults},
      {R"({"folder": null, "everyHours": 168, "keep": 101})", defaults},
      {R"({"folder": "/b", "everyHours": 24, "keep": 0})", defaults},
      {R"({"everyHours": 24.0, "keep": 3})", defaults},
      {R"({"everyHours": 2.4e1, "keep": 3})", defaults},
      {R"({"everyHours": "24", "keep": 3})", defaults},
      {R"({"everyHours": -24, "keep": 3})", defaults},
      {R"({"everyHours": -0, "keep": 3})", defaults},
      {R"({"everyHours": 4294967296, "keep": 3})", defaults},
      {R"({"EveryHours": 6, "keep": 3})", defaults},
      {R"({"keep": 3})", defaults},
      {R"({"folder": "/a", "folder": "/a", "everyHours": 6, "keep": 3})", defaults},
      {R"({"keep": 3, "everyHours": 6, "keep": 3})", defaults},
      {R"({"x": 1, "x": [2], "everyHours": 6, "keep": 3})", config(std::nullopt, 6, 3)},
      {R"({"a": {"b": [1, {"c": null}], "keep": "no"}, "everyHours": 6, "keep": 3, "folder": "/f"})",
       config("/f", 6, 3)},
      {"{\r\n\"keep\": 3,\r\n\"folder\": \"/f\",\r\n\"everyHours\": 6\r\n}", config("/f", 6, 3)},
      {R"([null, 24, 10])", config(std::nullopt, 24, 10)},
      {R"(["/f", 6, 3])", config("/f", 6, 3)},
      {R"([null, 24])", defaults},
      {R"([null, 24, 10, 1])", defaults},
      {R"([[1], 24, 10])", defaults},
      {R"({"everyHours": 6, "keep": 3,})", defaults},
      {R"({"everyHours": 6, /* c */ "keep": 3})", defaults},
      {R"({"everyHours": 6, "keep": 3} x)", defaults},
      {"\xEF\xBB\xBF{\"everyHours\": 6, \"keep\": 3}", defaults},
      {"{\"folder\": \"/\xC3\x28\", \"everyHours\": 6, \"keep\": 3}", defaults},
      {R"({"folder": 5, "everyHours": 6, "keep": 3})", defaults},
      {R"({"folder": "", "everyHours": 6, "keep": 3})", config("", 6, 3)},
      {R"({"folder": "relatif/x", "everyHours": 6, "keep": 3})", config("relatif/x", 6, 3)},
      {R"({"folder": "C:\\Sauve\u00e9\"", "everyHours": 6, "keep": 3})", config("C:\\Sauve\xC3\xA9\"", 6, 3)},
      {"null", defaults},
      {"5", defaults},
      {R"("x")", defaults},
  };
  TempDir dir;
  const auto path = dir / "backup.json";
  // Has to come before the loop, which creates the file with its first row.
  EXPECT_EQ(load_backup_config(path), defaults) << "missing file";
  for (const auto& c : cases) {
    write_file(path, c.text);
    EXPECT_EQ(load_backup_config(path), c.expected) << c.text;
  }
  std::filesystem::remove(path);
  // The path now exists but cannot be read as a file, which also ends in the defaults.
  std::filesystem::create_directory(path);
  EXPECT_EQ(load_backup_config(path), defaults) << "a folder named backup.json";
}

TEST(SetBackupConfig, WritesTheFileByteForByte) {
  TempDir dir;
  // A folder name with every kind of character that the file escapes.
  const std::string folder = (dir / "Sauvegardes \"é\"\\\t\n\x01/").string();
  // The name ends in a slash, and the saved text is expected to keep it.
  std::filesystem::create_directories(folder);
  // The config folder does not exist yet; saving has to create it.
  const auto path = dir / "config" / "backup.json";

  // The keys come in another order and with an unknown one. The file leaves out "extra" and uses
  // its own fixed order.
  auto saved = set_backup_config(
      path, nlohmann::json{{"keep", 3}, {"extra", true}, {"everyHours", 6}, {"folder", folder}});
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, config(folder, 6, 3));

  // Two spaces of indent and no line break at the end. Control characters are escaped while é
  // stays as UTF-8. The temporary folder's path is inserted unescaped, so it must not need
  // escaping.
  const std::string golden = "{\n  \"folder\": \"" + dir.path().string() +
                             "/Sauvegardes \\\"é\\\"\\\\\\t\\n\\u0001/\",\n  \"everyHours\": 6,\n  \"keep\": 3\n}";
  EXPECT_EQ(read_file(path), golden);
  // The temporary file must not outlive a successful save.
  EXPECT_FALSE(std::filesystem::exists(dir / "config" / "backup.json.tmp"));
  EXPECT_EQ(get_backup_config(path), *saved);
  EXPECT_EQ(backup_config_to_json(*saved),
            "{\"folder\":\"" + dir.path().string() +
                "/Sauvegardes \\\"é\\\"\\\\\\t\\n\\u0001/\",\"everyHours\":6,\"keep\":3}");

  // Leaving the folder out clears the one saved before, as null would. 1 and 100 are the lowest
  // everyHours and the highest keep allowed.
  auto cleared = set_backup_config(path, nlohmann::json{{"everyHours", 1}, {"keep", 100}});
  ASSERT_TRUE(cleared);
  EXPECT_EQ(read_file(path), "{\n  \"folder\": null,\n  \"everyHours\": 1,\n  \"keep\": 100\n}");
  EXPECT_EQ(backup_config_to_json(*cleared), R"({"folder":null,"everyHours":1,"keep":100})");
}

TEST(SetBackupConfig, RefusalsLeaveTheFileUntouched) {
  TempDir dir;
  const auto path = dir / "backup.json";
  const std::string folder = dir.path().string();
  write_file(dir / "un-fichier", "x");
  // A valid save first, so each refusal has former contents that it could damage.
  ASSERT_TRUE(set_backup_config(path, nlohmann::json{{"folder", folder}, {"everyHours", 12}, {"keep", 5}}));
  const std::string before = read_file(path);

  const std::string hours = "everyHours doit être un entier de 1 à 168";
  const std::string keep = "keep doit être un entier de 1 à 100";
  const std::string absolute = "le dossier doit être un chemin absolu";
  const std::string missing = "le dossier n'existe pas";
  // With its slash this is 4097 bytes long, and it gets the same message as a relative path.
  const std::string long_folder = "/" + std::string(4096, 'a');
  const std::string kernel = "ce dossier appartient au système, pas à un disque";
  const std::string foreign = "ce dossier n'appartient pas à l'utilisateur";
  const std::string read_only = "ce dossier n'est pas accessible en écriture";
  // Shows that the folder is judged by where a link leads, not by the link's own place.
  std::filesystem::create_directory_symlink("/proc", dir / "vers-proc");
  std::filesystem::create_directories(dir / "autrui");
  // Another user's folder: one made and given away when the tests may, else the root.
  const bool can_give = ::chown((dir / "autrui").c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0;
  const std::string foreign_folder = can_give ? folder + "/autrui" : "/";
  // Mode 0500 lets the owner list and enter the folder but not write to it.
  std::filesystem::create_directories(dir / "lecture");
  ::chmod((dir / "lecture").c_str(), 0500);
  struct Case {
    std::string json;
    std::string message;
  };
  // Rows with two faults fix the order of the checks: everyHours, then keep, then folder. With
  // both numbers at 0 the message is about the hours; with keep at 0 and a folder of 5 it is about
  // keep. 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds, so the
  // parser makes it a floating-point number and it fails like 24.5.
  const Case cases[] = {
      {"[]", "réglages attendus"},
      {"null", "réglages attendus"},
      {R"({"everyHours": 0, "keep": 3})", hours},
      {R"({"everyHours": 169, "keep": 3})", hours},
      {R"({"everyHours": -1, "keep": 3})", hours},
      {R"({"everyHours": 24.5, "keep": 3})", hours},
      {R"({"everyHours": 24.0, "keep": 3})", hours},
      {R"({"everyHours": "24", "keep": 3})", hours},
      {R"({"everyHours": 18446744073709551616, "keep": 3})", hours},
      {R"({"keep": 3})", hours},
      {R"({"everyHours": 6, "keep": 101})", keep},
      {R"({"everyHours": 0, "keep": 0})", hours},
      {R"({"everyHours": 6, "keep": 0, "folder": 5})", keep},
      {R"({"everyHours": 6, "keep": 3, "folder": ""})", absolute},
      {R"({"everyHours": 6, "keep": 3, "folder": "relatif/dossier"})", absolute},
      {R"({"everyHours": 6, "keep": 3, "folder": "C:\\dossier"})", absolute},
      {R"({"everyHours": 6, "keep": 3, "folder": ")" + long_folder + "\"}", absolute},
      {R"({"everyHours": 6, "keep": 3, "folder": ")" + folder + "/absent\"}", missing},
      {R"({"everyHours": 6, "keep": 3, "folder": ")" + folder + "/un-fichier\"}", missing},
      {R"({"everyHours": 6, "keep": 3, "folder": 5})", "folder doit être un chemin ou null"},
      {R"({"everyHours": 6, "keep": 3, "folder": ["/"]})", "folder doit être un chemin ou null"},
      {R"({"everyHours": 6, "keep": 3, "folder": "/proc"})", kernel},
      {R"({"everyHours": 6, "keep": 3, "folder": "/proc/self"})", kernel},
      {R"({"everyHours": 6, "keep": 3, "folder": "/sys/kernel"})", kernel},
      {R"({"everyHours": 6, "keep": 3, "folder": "/dev"})", kernel},
      {R"({"everyHours": 6, "keep": 3, "folder": "/dev/shm"})", kernel},
      {R"({"everyHours": 6, "keep": 3, "folder": ")" + folder + "/vers-proc\"}", kernel},
      {R"({"everyHours": 6, "keep": 3, "folder": ")" + foreign_folder + "\"}", foreign},
      {R"({"everyHours": 6, "keep": 3, "folder": ")" + folder + "/lecture\"}", read_only},
  };
  for (const auto& c : cases) {
    auto refused = set_backup_config(path, nlohmann::json::parse(c.json));
    ASSERT_FALSE(refused) << c.json;
    EXPECT_STREQ(refused.error().code, "invalid_config") << c.json;
    EXPECT_EQ(refused.error().message, c.message) << c.json;
    EXPECT_EQ(read_file(path), before) << c.json;
  }
  // Refused settings leave no temporary file behind either.
  EXPECT_FALSE(std::filesystem::exists(dir / "backup.json.tmp"));
}

TEST(SetBackupConfig, AFailedWriteKeepsTheFormerSettings) {
  TempDir dir;
  const auto path = dir / "backup.json";
  ASSERT_TRUE(set_backup_config(path, nlohmann::json{{"everyHours", 12}, {"keep", 5}}));
  const std::string before = read_file(path);
  // A folder in the way of the temporary file.
  std::filesystem::create_directories(dir / "backup.json.tmp" / "occupé");
  // The settings themselves are valid, so the failure comes from writing the temporary file,
  // before backup.json is touched.
  auto refused = set_backup_config(path, nlohmann::json{{"everyHours", 6}, {"keep", 3}});
  ASSERT_FALSE(refused);
  EXPECT_STREQ(refused.error().code, "io_error");
  // Only the start is compared, because the rest is the system's reason.
  EXPECT_TRUE(refused.error().message.starts_with("écriture des réglages : ")) << refused.error().message;
  EXPECT_EQ(read_file(path), before);
}

}  // namespace
}  // namespace ombrail
