// The backup commands of the page. backup_restore answers null when the
// restore is staged; the shell then restarts the program.
#pragma once

#include <span>
#include <string_view>

#include "commands/command_table.h"

namespace ombrail {


// True for the answer after which the shell must restart the program: a
// successful backup_restore.
bool answer_requests_restart(std::string_view command, const CommandAnswer& answer);

}  // namespace ombrail
