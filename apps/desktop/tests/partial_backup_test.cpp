/*
 * Fills one folder with finished, foreign, claimed and abandoned files, sweeps it for the database
 * notes, and compares the names left. A claim lasts as long as its descriptor is held, so the same
 * file survives the first sweep and goes in the second.
 */
#include "backups/partial_backup.h"

#include <gtest/gtest.h>

#include <set>

#include "support/backup_support.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

using testing::TempDir;
using testing::write_file;

// A set, because directory_iterator promises no order.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(PartialBackup, OnlyAbandonedPartialsOfTheDatabaseAreRemoved) {
  TempDir dir;
  const std::string live = partial_file_name("notes-20260102-030405.sqlite");
  const std::string abandoned = partial_file_name("notes-20260102-030405-1.sqlite");
  EXPECT_EQ(live, ".notes-20260102-030405.sqlite.partial");
  const std::set<std::string> others = {
      "notes-20260102-030405-2.sqlite",                   // a finished backup
      ".notes-b-20260102-030405.sqlite.partial",          // another database's
      ".notes-2026.sqlite.partial",                       // no stamp
      ".notes-20260102-030405-3.sqlite.partial.old",      // not a partial name
  };
  for (const auto& name : others) write_file(dir / name, "x");

  std::optional<FileDescriptor> lock;
  ASSERT_EQ(claim_partial(dir / live, lock), PartialClaim::claimed);
  // Refused even within this process, and the first claim must outlive the attempt.
  EXPECT_EQ(claim_partial(dir / live, lock), PartialClaim::taken);
  write_file(dir / (live + "-journal"), "j");
  write_file(dir / abandoned, "half");
  write_file(dir / (abandoned + "-journal"), "j");
  // The sweep has to recognise a side file by its own name, as no partial leads to it.
  write_file(dir / (partial_file_name("notes-20260102-030405-4.sqlite") + "-wal"), "w");  // its file is gone

  remove_abandoned_partials(dir.path(), "notes");
  auto expected = others;
  // The journal of a claimed partial is still in use, so it stays too.
  expected.insert({live, live + "-journal"});
  EXPECT_EQ(names_in(dir.path()), expected);

  lock.reset();  // the run holding it ended
  remove_abandoned_partials(dir.path(), "notes");
  EXPECT_EQ(names_in(dir.path()), others);
}

}  // namespace
}  // namespace ombrail
