// A backup is written under a hidden temporary name beside its stamped name,
// and takes the stamped name only once it is complete and on the disk: an
// interrupted run (a killed program, a power cut) never leaves a half-made
// file that the listing would show and the rotation would keep.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_descriptor.h"
#include "error/command_error.h"

namespace ombrail {

// "." + the backup's file name + ".partial": no listing takes it for a backup.
std::string partial_file_name(std::string_view backup_file_name);

enum class PartialClaim { taken, claimed, unclaimed };

// Creates the temporary file only if nothing is at its path, and holds a lock
// on it for as long as `lock` lives, so that a later run can tell a copy in
// progress from the leftover of a run that ended mid-copy. `unclaimed`: the
// file could not be created for another reason; the copy then reports why.
PartialClaim claim_partial(const std::filesystem::path& partial, std::optional<FileDescriptor>& lock);

// The partial file and the journal files SQLite may have left beside it.
void remove_partial(const std::filesystem::path& partial);

// Removes what runs of this database left when they ended mid-copy: partial
// files that no living run holds, and their journals. Nothing else is touched.
void remove_abandoned_partials(const std::filesystem::path& folder, std::string_view database_name);

// Flushes the finished copy to the disk, gives it its stamped name and
// flushes the folder, so that the name is never seen on a file still in the
// cache. The failure is "io_error" with the context "sauvegarde".
CommandResult<> publish_partial(const std::filesystem::path& partial, const std::filesystem::path& target);

}  // namespace ombrail
