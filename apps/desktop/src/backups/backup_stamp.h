// The local date and time in a backup file's name: how it is written for a
// new backup, found in a file name, and read back as the backup's createdAt.
#pragma once

#include <ctime>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrail {

// Used both to write and to read stamps: 15 characters, eight digits, "-", six.
inline constexpr const char* BACKUP_STAMP_FORMAT = "%Y%m%d-%H%M%S";

// The text between "<name>-" and ".sqlite" (possibly empty), or nothing when
// the file name does not have both, compared byte for byte.
std::optional<std::string_view> backup_stamp(std::string_view database_name, std::string_view file_name);

// The stamp of an instant in the machine's local time, the fraction of the
// second dropped. Nothing when the instant is before the epoch or the local
// time cannot be had.
std::optional<std::string> make_backup_stamp(std::time_t now);

// A local wall-clock time (seconds counted as if it were UTC) turned into an
// instant by the machine's time zone. At a change of clocks, both ends of the
// span map to the instant of the change; a repeated time takes the earlier
// instant; a skipped time gives nothing.
std::optional<std::int64_t> local_time_to_instant(std::int64_t local_seconds);

// Milliseconds since the epoch: the stamp read as local time, or else the
// last-write time (0 before the epoch).
std::int64_t backup_created_at(std::string_view database_name, std::string_view file_name,
                               const struct timespec& last_write);

}  // namespace ombrail
