#include "backups/backup_stamp.h"

#include <algorithm>

#include <array>

namespace ombrail {

namespace {

constexpr std::string_view BACKUP_EXTENSION = ".sqlite";

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr std::array<unsigned, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : lengths[month - 1];
}

std::optional<unsigned> digits(std::string_view text, std::size_t from, std::size_t count) {
  unsigned value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

struct StampTime {
  std::int64_t local_seconds;  // with second 59 in place of a leap second
  bool leap_second;
};

// The first 15 characters of a stamp read with BACKUP_STAMP_FORMAT, every field in range.
std::optional<StampTime> parse_stamp(std::string_view stamp) {
  if (stamp.size() < 15 || stamp[8] != '-') return std::nullopt;
  auto year = digits(stamp, 0, 4);
  auto month = digits(stamp, 4, 2);
  auto day = digits(stamp, 6, 2);
  auto hour = digits(stamp, 9, 2);
  auto minute = digits(stamp, 11, 2);
  auto second = digits(stamp, 13, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  const bool leap = *second == 60;
  const std::int64_t seconds = days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 +
                               (leap ? 59 : *second);
  return StampTime{seconds, leap};
}

// The offset from UTC in force at an instant, in seconds.
std::optional<long> offset_at(std::int64_t instant) {
  const auto t = static_cast<std::time_t>(instant);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return std::nullopt;
  return local.tm_gmtoff;
}

struct Transition {
  std::int64_t instant;  // first second with the new offset
  long before;
  long after;
};

}  // namespace

std::optional<std::string_view> backup_stamp(std::string_view database_name, std::string_view file_name) {
  if (!file_name.starts_with(database_name)) return std::nullopt;
  std::string_view rest = file_name.substr(database_name.size());
  if (!rest.starts_with('-')) return std::nullopt;
  rest.remove_prefix(1);
  if (!rest.ends_with(BACKUP_EXTENSION)) return std::nullopt;
  rest.remove_suffix(BACKUP_EXTENSION.size());
  return rest;
}

std::optional<std::string> make_backup_stamp(std::time_t now) {
  if (now < 0) return std::nullopt;
  tzset();
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr) return std::nullopt;
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, BACKUP_STAMP_FORMAT, &local);
  if (length != 15) return std::nullopt;
  return std::string(text, length);
}

std::optional<std::int64_t> local_time_to_instant(std::int64_t local_seconds) {
  // Offsets lie well within a day of UTC, so every change of clocks whose
  // span can hold this wall-clock time happens within 30 hours of it.
  constexpr std::int64_t reach = 30 * 3600;
  constexpr std::int64_t step = 3600;
  std::array<Transition, 8> transitions{};
  std::size_t count = 0;

  std::int64_t previous = local_seconds - reach;
  auto previous_offset = offset_at(previous);
  if (!previous_offset) return std::nullopt;
  long first_offset = *previous_offset;
  for (std::int64_t probe = previous + step; probe <= local_seconds + reach; probe += step) {
    auto offset = offset_at(probe);
    if (!offset) return std::nullopt;
    // Narrow every change inside (previous, probe] down to its first second.
    while (*offset != *previous_offset && count < transitions.size()) {
      std::int64_t low = previous;  // still the old offset
      std::int64_t high = probe;    // the first change lies at or before it
      while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        auto middle_offset = offset_at(middle);
        if (!middle_offset) return std::nullopt;
        if (*middle_offset == *previous_offset) low = middle; else high = middle;
      }
      auto after = offset_at(high);
      if (!after) return std::nullopt;
      transitions[count++] = Transition{high, *previous_offset, *after};
      previous = high;
      previous_offset = after;
    }
    previous = probe;
    previous_offset = offset;
  }

  for (std::size_t i = 0; i < count; ++i) {
    const auto& change = transitions[i];
    const std::int64_t low = change.instant + std::min(change.before, change.after);
    const std::int64_t high = change.instant + std::max(change.before, change.after);
    if (local_seconds < low || local_seconds > high) continue;
    if (change.after < change.before) return local_seconds - change.before;  // repeated: the earlier instant
    if (local_seconds == low || local_seconds == high) return change.instant;
    return std::nullopt;  // skipped by the clocks
  }

  // Outside every change the offset in force is the one that reads back.
  std::array<long, 9> offsets{};
  std::size_t offset_count = 0;
  offsets[offset_count++] = first_offset;
  for (std::size_t i = 0; i < count; ++i) offsets[offset_count++] = transitions[i].after;
  for (std::size_t i = 0; i < offset_count; ++i) {
    const std::int64_t instant = local_seconds - offsets[i];
    auto offset = offset_at(instant);
    if (offset && *offset == offsets[i]) return instant;
  }
  return std::nullopt;
}

std::int64_t backup_created_at(std::string_view database_name, std::string_view file_name,
                               const struct timespec& last_write) {
  if (auto stamp = backup_stamp(database_name, file_name)) {
    if (auto parsed = parse_stamp(*stamp)) {
      tzset();
      if (auto instant = local_time_to_instant(parsed->local_seconds)) {
        return (*instant + (parsed->leap_second ? 1 : 0)) * 1000;
      }
    }
  }
  if (last_write.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(last_write.tv_sec) * 1000 + last_write.tv_nsec / 1000000;
}

}  // namespace ombrail
