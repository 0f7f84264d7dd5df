// The few short secrets of the signed-in user (API token, sign-in device
// binding, trusted-device token), kept in the system keyring under the
// program's identifier and never anywhere in the clear.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/app_identity.h"
#include "error/command_error.h"
#include "secrets/keyring.h"

namespace ombrail {

inline constexpr std::string_view SECRET_SERVICE = APP_IDENTIFIER;
inline constexpr std::size_t MAX_SECRET_KEY_BYTES = 128;
inline constexpr std::size_t MAX_SECRET_VALUE_BYTES = 2048;

// 1 to 128 bytes of ASCII letters, digits, "-", ".", ":" and "_".
CommandResult<> validate_secret_key(std::string_view key);

// Checks the key, then builds its entry for the program's service.
CommandResult<KeyringEntry> secret_entry(std::string_view key);

// "keyring_error" with a message chosen by the failure's kind.
CommandError map_keyring_error(KeyringFailure failure);

// The stored text, or nullopt when the key has no secret.
CommandResult<std::optional<std::string>> get_secret(std::string_view key);

// Creates or replaces the key's secret. The value is checked before the key.
CommandResult<> set_secret(std::string_view key, std::string_view value);

// Removes the key's secret; a key without one counts as removed.
CommandResult<> delete_secret(std::string_view key);

}  // namespace ombrail
