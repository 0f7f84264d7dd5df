// Reading a command's arguments. The first argument that is missing or of the
// wrong type ends the call with the shell's own text; no body runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace ombrail {

// "invalid args `<key>` for command `<command>`: <reason>"
using ArgumentRefusal = std::string;

template <typename T>
using ArgumentResult = Result<T, ArgumentRefusal>;

// A required JSON string.
ArgumentResult<std::string> text_argument(const nlohmann::json& args, std::string_view command, std::string_view key);

// A required argument of any JSON value (checked by the body), in place:
// a batch carrying a large value is not copied.
ArgumentResult<std::reference_wrapper<const nlohmann::json>> value_argument(const nlohmann::json& args,
                                                                            std::string_view command,
                                                                            std::string_view key);

// An optional argument: absent and null both give nullopt.
std::optional<nlohmann::json> optional_argument(const nlohmann::json& args, std::string_view key);

}  // namespace ombrail
