/*
 * Runs the application's start-up on temporary folders, against a fake host that records the
 * windows it is asked to open. From a data folder with a staged restore, setup_app must leave the
 * restored database, a bridge with its state, and one window plan; the test looks at them in that
 * order. The failures checked afterwards open no window.
 */
#include "lib/setup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::FakeHost;
using testing::TempDir;

// Creates the parent folders first, since an ofstream does not, and its failure to open would go
// unnoticed here.
void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Setup, PutsStagedRestoresInPlaceThenOpensMain) {
  TempDir dir;
  const SetupFolders folders{dir / "data", dir / "config"};
  write(folders.data / "db" / "livre.sqlite", "ancienne");
  write(folders.data / "db" / "livre.sqlite-wal", "journal");
  write(folders.data / "db" / "livre.sqlite.restore-pending", "restaurée");
  FakeHost host;
  BlockingPool pool;

  auto bridge = setup_app(app_config(), host, pool, folders);
  ASSERT_TRUE(bridge.has_value());
  EXPECT_EQ(read(folders.data / "db" / "livre.sqlite"), "restaurée");
  // The journal belonged to the replaced database; beside the restored one, SQLite could take it
  // for that file's own.
  EXPECT_FALSE(std::filesystem::exists(folders.data / "db" / "livre.sqlite-wal"));

  const auto& state = (*bridge)->state();
  EXPECT_EQ(state.registry->databases_folder, folders.data / "db");
  EXPECT_EQ(*state.backup_config_path, folders.config / "backup.json");
  // Only the path is settled at start-up; the file itself is not created.
  EXPECT_FALSE(std::filesystem::exists(folders.config / "backup.json"));

  ASSERT_EQ(host.opened.size(), 1u);
  const WindowPlan& plan = host.opened[0];
  EXPECT_EQ(plan.entry->label, "main");
  EXPECT_EQ(plan.start_url, "ombrail-app://localhost/index.html");
  EXPECT_EQ(plan.page_origins, std::vector<std::string>{"ombrail-app://localhost"});
  EXPECT_EQ(plan.web_data_folder, folders.data / "web");
  EXPECT_EQ(plan.window_state_file, folders.config / ".window-state.json");
  // The callbacks are called by hand, in the host's place. An address of the application's own
  // origin may load, fragment included.
  EXPECT_TRUE(plan.callbacks.navigation("ombrail-app://localhost/index.html#/projets"));
  EXPECT_FALSE(plan.callbacks.navigation("about:blank"));
  EXPECT_TRUE(plan.callbacks.close_requested());
}

TEST(Setup, FailsWithoutFoldersOrWithoutWindowMain) {
  FakeHost host;
  BlockingPool pool;
  auto no_folders = setup_app(app_config(), host, pool, std::nullopt);
  ASSERT_FALSE(no_folders.has_value());
  EXPECT_EQ(no_folders.error(), "dossier des données introuvable");

  TempDir dir;
  AppConfig without_main = app_config();
  // Without any window entry there is no "main" to open, even though the folders are given.
  without_main.windows = {};
  auto no_window = setup_app(without_main, host, pool, SetupFolders{dir / "data", dir / "config"});
  ASSERT_FALSE(no_window.has_value());
  EXPECT_EQ(no_window.error(), "window not found");
  EXPECT_TRUE(host.opened.empty());
}

}  // namespace
}  // namespace ombrail
