/*
 * Drives the backup commands through the same lookup and dispatch as a page's calls, first inside
 * the test process and then through the separate command host. Both tests follow one path: choose
 * a folder, back up, list, restore. A restore only stages a file and closes the databases; the
 * next start puts the file in place, which is why the second test needs several sessions over one
 * data folder.
 */
#include "commands/backup_commands.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "support/backup_support.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::create_account_database;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

class BackupCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "db");
    std::filesystem::create_directories(dir_ / "sauvegardes");
  }

  // Finds the command and runs it against the state shared by the calls of one test, so their
  // order matters. The name has to be a registered one, as its entry is used straight away.
  CommandAnswer call(std::string_view command, const nlohmann::json& args) {
    const auto* entry = find_command(command);
    EXPECT_NE(entry, nullptr) << command;
    return run_command(*entry, state_, args);
  }

  // Declared before the state that is built from its path, so it is constructed first and
  // destroyed last.
  TempDir dir_;
  AppState state_ = make_app_state(dir_.path(), dir_ / "config");
};

TEST_F(BackupCommandsTest, SettingsListRunRestore) {
  const std::string folder = (dir_ / "sauvegardes").string();
  auto got = call("backup_config_get", nlohmann::json::object());
  EXPECT_TRUE(got.ok);
  // Nothing has been saved yet, so these are the defaults.
  EXPECT_EQ(got.json, R"({"folder":null,"everyHours":24,"keep":10})");
  auto saved = call("backup_config_set", {{"config", {{"folder", folder}, {"everyHours", 6}, {"keep", 3}}}});
  EXPECT_TRUE(saved.ok);
  EXPECT_EQ(saved.json, "{\"folder\":\"" + folder + "\",\"everyHours\":6,\"keep\":3}");
  EXPECT_EQ(call("backup_config_get", nlohmann::json::object()).json, saved.json);
  // Kept for the end of the test, where it stands in for a failed answer that must not ask for a
  // restart.
  auto refused = call("backup_config_set", {{"config", nullptr}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, R"({"code":"invalid_config","message":"réglages attendus"})");

  // The database is created only further down, so a valid name still finds nothing to copy here.
  auto missing = call("backup_run", {{"name", "notes"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.json, R"({"code":"db_not_found","message":"aucune base locale à sauvegarder"})");
  auto no_name = call("backup_run", nlohmann::json::object());
  EXPECT_FALSE(no_name.ok);
  // A missing argument is answered with a plain JSON string, unlike the command's own failures,
  // which are objects with a code and a message.
  EXPECT_EQ(no_name.json,
            R"("invalid args `name` for command `backup_run`: command backup_run missing required key name")");

  create_account_database(dir_ / "db" / "notes.sqlite");
  auto made = call("backup_run", {{"name", "notes"}});
  ASSERT_TRUE(made.ok) << made.json;
  const auto entry = nlohmann::json::parse(made.json);
  EXPECT_EQ(entry.size(), 4u);
  auto listed = call("backup_list", {{"name", "notes"}});
  EXPECT_TRUE(listed.ok);
  // The list shows the backup with exactly the JSON that backup_run returned for it.
  EXPECT_EQ(listed.json, "[" + made.json + "]");

  auto restored = call("backup_restore", {{"name", "notes"}, {"path", entry["path"]}});
  EXPECT_TRUE(restored.ok) << restored.json;
  EXPECT_EQ(restored.json, "null");
  // Only a restore that succeeded asks for a restart: neither another command's success nor a
  // failed answer does.
  EXPECT_TRUE(answer_requests_restart("backup_restore", restored));
  EXPECT_FALSE(answer_requests_restart("backup_run", made));
  EXPECT_FALSE(answer_requests_restart("backup_restore", refused));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "db" / "notes.sqlite.restore-pending"));

  // Once a restore is staged, the database commands refuse until the restart, so nothing is
  // written to a file about to be replaced.
  auto closing = call("db_select", {{"name", "notes"}, {"sql", "SELECT 1"}});
  EXPECT_FALSE(closing.ok);
  EXPECT_EQ(closing.json, R"({"code":"db_closing","message":"l'application redémarre"})");
}

// One session of the command host: each request a line in, each answer a line out.
std::vector<nlohmann::json> host_session(const TempDir& dir, const std::vector<nlohmann::json>& requests) {
  // The host is expected beside the test binary, wherever that was started from.
  const auto host = std::filesystem::canonical("/proc/self/exe").parent_path() / "ombrail-command-host";
  std::string input;
  // dump() without an indent escapes line breaks inside strings, so a request stays on one line.
  for (const auto& request : requests) input += request.dump() + "\n";
  write_file(dir / "requests", input);
  // The paths stand in single quotes for the shell, so they must not contain one themselves.
  const std::string command = "'" + host.string() + "' '" + (dir / "data").string() + "' < '" +
                              (dir / "requests").string() + "' > '" + (dir / "answers").string() + "'";
  // Each call is a fresh process over the same data folder; the host has to end with status 0 when
  // its input runs out.
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<nlohmann::json> answers;
  std::istringstream lines(read_file(dir / "answers"));
  for (std::string line; std::getline(lines, line);) answers.push_back(nlohmann::json::parse(line));
  EXPECT_EQ(answers.size(), requests.size());
  return answers;
}

nlohmann::json count_docs() {
  return {{"cmd", "db_select"}, {"args", {{"name", "notes"}, {"sql", "SELECT count(*) AS n FROM docs"}}}};
}

// The command host answers the backup commands as the program does, and
// its start puts a staged restore in place.
TEST(CommandHost, BackupRestoreAcrossSessions) {
  TempDir dir;
  std::filesystem::create_directories(dir / "data" / "db");
  std::filesystem::create_directories(dir / "sauvegardes");
  create_account_database(dir / "data" / "db" / "notes.sqlite");
  const std::string folder = (dir / "sauvegardes").string();

  const nlohmann::json settings = {{"folder", folder}, {"everyHours", 6}, {"keep", 3}};
  auto first = host_session(
      dir, {{{"cmd", "backup_config_set"}, {"args", {{"config", settings}}}},
            {{"cmd", "backup_run"}, {"args", {{"name", "notes"}}}},
            {{"cmd", "backup_list"}, {"args", {{"name", "notes"}}}}});
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0]["value"]["keep"], 3);
  ASSERT_TRUE(first[1]["ok"]) << first[1].dump();
  EXPECT_EQ(first[2]["value"], nlohmann::json::array({first[1]["value"]}));
  const auto backup = first[1]["value"]["path"];

  // The outermost braces make an array, here of a single statement.
  const nlohmann::json insert = {{{"sql", "INSERT INTO docs(body) VALUES ('x')"}}};
  auto second = host_session(
      dir, {{{"cmd", "db_batch"}, {"args", {{"name", "notes"}, {"statements", insert}}}},
            count_docs(),
            {{"cmd", "backup_restore"}, {"args", {{"name", "notes"}, {"path", folder + "/absent.sqlite"}}}},
            {{"cmd", "backup_restore"}, {"args", {{"name", "notes"}, {"path", backup}}}},
            count_docs()});
  ASSERT_EQ(second.size(), 5u);
  // One document from the fixture plus the one just inserted. The backup was taken before the
  // insert and holds only the first.
  EXPECT_EQ(second[1]["value"][0]["n"], 2);
  // A path that is not one of the listed backups is refused without harm to the session: the next
  // restore succeeds.
  EXPECT_EQ(second[2]["error"]["message"], "sauvegarde inconnue");
  EXPECT_EQ(second[3], nlohmann::json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(second[4]["error"]["code"], "db_closing");

  auto third = host_session(dir, {count_docs()});
  ASSERT_EQ(third.size(), 1u);
  // Back to one document: the start of this session replaced the database with the backup, which
  // undoes the insert, and the staged file is gone.
  EXPECT_EQ(third[0]["value"][0]["n"], 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "db" / "notes.sqlite.restore-pending"));
}

}  // namespace
}  // namespace ombrail
