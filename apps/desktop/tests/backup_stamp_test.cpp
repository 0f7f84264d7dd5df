/*
 * Checks how a backup's file name and creation time are tied together: a stamp is cut out of the
 * name, made from an instant, and read back as milliseconds since 1970. Stamps are local time, so
 * the tests that make or read them set a zone first. Where a stamp names no real local time, the
 * expected answer is the file's last write instead.
 */
#include "backups/backup_stamp.h"

#include <gtest/gtest.h>

#include "support/backup_support.h"

namespace ombrail {
namespace {

using testing::ScopedTimeZone;
using testing::utc;

// POSIX zone offsets count westward, so CET-1 is one hour ahead of UTC. Summer time runs from the
// last Sunday of March, at the default 02:00, to the last Sunday of October, at 03:00 summer time.
constexpr const char* CENTRAL_EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr struct timespec LAST_WRITE = {1'700'000'000, 123'456'789};
constexpr std::int64_t LAST_WRITE_MS = 1'700'000'000'123;

std::int64_t created_at(const std::string& stamp, const struct timespec& last_write = LAST_WRITE) {
  return backup_created_at("notes", "notes-" + stamp + ".sqlite", last_write);
}

std::int64_t ms(time_t instant) { return static_cast<std::int64_t>(instant) * 1000; }

TEST(BackupStamp, FoundBetweenNameAndExtension) {
  EXPECT_EQ(backup_stamp("notes", "notes-20240115-120000-2.sqlite"), "20240115-120000-2");
  // An empty stamp is still a stamp found, unlike the names below, which yield no value at all.
  EXPECT_EQ(backup_stamp("notes", "notes-.sqlite"), "");
  for (const char* other : {"notes.sqlite", "notes-20240115-120000.sqlite-wal", "Notes-20240115-120000.sqlite",
                            "notesx-20240115-120000.sqlite", "notes-20240115-120000.SQLITE"}) {
    EXPECT_FALSE(backup_stamp("notes", other)) << other;
  }
}

TEST(BackupStamp, MadeFromLocalTimeAcrossChangesOfClocks) {
  ScopedTimeZone zone(CENTRAL_EUROPE);
  EXPECT_EQ(make_backup_stamp(utc(2024, 1, 15, 11, 0, 0)), "20240115-120000");
  EXPECT_EQ(make_backup_stamp(utc(2024, 7, 15, 10, 0, 0)), "20240715-120000");
  // Both passes of the repeated hour bear the same wall-clock time.
  EXPECT_EQ(make_backup_stamp(utc(2024, 10, 27, 0, 30, 0)), "20241027-023000");
  EXPECT_EQ(make_backup_stamp(utc(2024, 10, 27, 1, 30, 0)), "20241027-023000");
  // 01:00 UTC is the very second of the spring change, when 02:00 gives way to 03:00.
  EXPECT_EQ(make_backup_stamp(utc(2024, 3, 31, 1, 0, 0)), "20240331-030000");
  EXPECT_FALSE(make_backup_stamp(-1));
}

TEST(BackupCreatedAt, ReadsStampsAsLocalTime) {
  ScopedTimeZone zone(CENTRAL_EUROPE);
  struct Case {
    const char* stamp;
    std::int64_t expected;
  };
  // Winter is UTC+1 and summer UTC+2, so noon is 11:00 UTC in January and 10:00 in July. A
  // trailing -7 does not alter the time. Second 60 rolls into the next minute, while 61 is
  // refused.
  const Case cases[] = {
      {"20240115-120000", ms(utc(2024, 1, 15, 11, 0, 0))},
      {"20240115-120000-7", ms(utc(2024, 1, 15, 11, 0, 0))},
      {"20240715-120000", ms(utc(2024, 7, 15, 10, 0, 0))},
      {"20240115-115960", ms(utc(2024, 1, 15, 11, 0, 0))},  // a leap second
      // Autumn, clocks back from 03:00 to 02:00: the earlier instant, and
      // both ends of the span.
      {"20241027-023000", ms(utc(2024, 10, 27, 0, 30, 0))},
      {"20241027-020000", ms(utc(2024, 10, 27, 0, 0, 0))},
      {"20241027-030000", ms(utc(2024, 10, 27, 1, 0, 0))},
      {"20241027-030001", ms(utc(2024, 10, 27, 2, 0, 1))},
      // Spring, clocks forward from 02:00 to 03:00: both ends are the change,
      // inside the span no such time exists.
      {"20240331-020000", ms(utc(2024, 3, 31, 1, 0, 0))},
      {"20240331-030000", ms(utc(2024, 3, 31, 1, 0, 0))},
      {"20240331-015959", ms(utc(2024, 3, 31, 0, 59, 59))},
      {"20240331-023000", LAST_WRITE_MS},
      {"20240331-025959", LAST_WRITE_MS},
      // Dates and times that do not exist.
      {"20230229-120000", LAST_WRITE_MS},
      {"20240229-120000", ms(utc(2024, 2, 29, 11, 0, 0))},
      {"20240431-120000", LAST_WRITE_MS},
      {"20241315-120000", LAST_WRITE_MS},
      {"20240015-120000", LAST_WRITE_MS},
      {"20240100-120000", LAST_WRITE_MS},
      {"20240115-240000", LAST_WRITE_MS},
      {"20240115-126000", LAST_WRITE_MS},
      {"20240115-120061", LAST_WRITE_MS},
      {"99999999-999999", LAST_WRITE_MS},
      {"2024011-1200000", LAST_WRITE_MS},
      {"", LAST_WRITE_MS},
  };
  for (const auto& c : cases) EXPECT_EQ(created_at(c.stamp), c.expected) << c.stamp;
}

TEST(BackupCreatedAt, SouthernZoneAndZoneWithoutChanges) {
  {
    // Clocks forward in October, back in April.
    ScopedTimeZone zone("AEST-10AEDT,M10.1.0,M4.1.0/3");
    // 02:30 comes twice that day; the earlier pass is still at UTC+11, hence 15:30 UTC the day
    // before.
    EXPECT_EQ(created_at("20240407-023000"), ms(utc(2024, 4, 6, 15, 30, 0)));
    EXPECT_EQ(created_at("20241006-023000"), LAST_WRITE_MS);
    EXPECT_EQ(created_at("20240115-120000"), ms(utc(2024, 1, 15, 1, 0, 0)));
  }
  {
    ScopedTimeZone zone("UTC0");
    // One second before 1970 is a real answer, so an instant of -1 must not be taken for a failed
    // conversion.
    EXPECT_EQ(created_at("19691231-235959"), -1000);
    EXPECT_EQ(created_at("00000101-000000"), ms(utc(0, 1, 1, 0, 0, 0)));
  }
}

// A last write before 1970 gives 0, and nanoseconds are cut, not rounded: 1 s and 999'999'999 ns
// give 1999 ms.
TEST(BackupCreatedAt, LastWriteFallback) {
  ScopedTimeZone zone("UTC0");
  struct Case {
    struct timespec last_write;
    std::int64_t expected;
  };
  const Case cases[] = {
      {{-5, 0}, 0},
      {{-1, 999'999'999}, 0},
      {{0, 999'999}, 0},
      {{0, 1'000'000}, 1},
      {{1, 999'999}, 1000},
      {{1, 999'999'999}, 1999},
  };
  for (const auto& c : cases) EXPECT_EQ(created_at("nope", c.last_write), c.expected) << c.last_write.tv_sec;
}

}  // namespace
}  // namespace ombrail
