// The thin layer between the secret store and the system keyring: one entry
// per key, read, written and deleted as text. Everything the layer can report
// is one of the failure kinds below; the store turns them into command errors.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace ombrail {

enum class KeyringFailureKind {
  PlatformFailure,   // the keyring answered with an error of its own
  StoreUnavailable,  // no keyring reachable, or its collection is missing or locked
  MissingEntry,
  UnreadableValue,   // the stored bytes are not UTF-8 text
  TooLong,           // a field or the value over its limit
  InvalidAttribute,  // an empty target name
  Ambiguous,         // several items answer one entry
};

struct KeyringFailure {
  KeyringFailureKind kind;
  std::string detail;  // the keyring's own error, for diagnosis; never holds a secret
};

template <typename T = void>
using KeyringResult = Result<T, KeyringFailure>;

// What identifies one secret. Built fresh for each command.
struct KeyringEntry {
  std::string service;
  std::string user_name;    // the key
  std::string target_name;  // "<key>.<service>", the item's label
  std::string target_alias;
  std::string comment;
};

// Limits checked before every call, so that an entry or a value the keyring
// of another system would refuse is refused here too.
inline constexpr std::size_t MAX_USER_NAME_BYTES = 513;
inline constexpr std::size_t MAX_TARGET_NAME_BYTES = 32767;
inline constexpr std::size_t MAX_TARGET_ALIAS_BYTES = 256;
inline constexpr std::size_t MAX_COMMENT_BYTES = 256;
inline constexpr std::size_t MAX_STORED_VALUE_BYTES = 2560;  // as UTF-16

KeyringResult<> check_entry(const KeyringEntry& entry);

// Bytes the value takes once written as UTF-16 (two per code unit).
std::size_t utf16_byte_length(std::string_view utf8);

// Overwrites a buffer that held a secret before it is released.
void wipe(std::string& secret);

KeyringResult<std::string> keyring_read(const KeyringEntry& entry);
KeyringResult<> keyring_write(const KeyringEntry& entry, std::string_view value);
KeyringResult<> keyring_delete(const KeyringEntry& entry);

}  // namespace ombrail
