// The program's identifier: the name of its folders, its runtime folder and
// its keyring service. The configuration file carries the same text.
#pragma once

#include <string_view>

namespace ombrail {

inline constexpr std::string_view APP_IDENTIFIER = "app.ombrail.desktop";

}  // namespace ombrail
