// Hands a verified package to the system's installer: the configured command
// (words separated by blanks, no shell) with the package's path as its last
// argument, waited for to the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace ombrail {

// The command's words; blanks separate them, and there is no quoting.
std::vector<std::string> installer_words(std::string_view command);

// Success only when the installer ran and ended with status 0.
Result<void, std::string> run_installer(std::string_view command, const std::string& package_path);

}  // namespace ombrail
