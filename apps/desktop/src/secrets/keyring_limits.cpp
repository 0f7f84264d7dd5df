/*
 * Refuses entries whose fields are over the limits or lack a target name, measures a value's
 * UTF-16 size without converting it, and zeroes secret buffers.
 */
#include <cstring>

#include "secrets/keyring.h"

namespace ombrail {

KeyringResult<> check_entry(const KeyringEntry& entry) {
  if (entry.target_name.empty()) return unexpected(KeyringFailure{KeyringFailureKind::InvalidAttribute, "target name"});
  if (entry.user_name.size() > MAX_USER_NAME_BYTES || entry.target_name.size() > MAX_TARGET_NAME_BYTES ||
      entry.target_alias.size() > MAX_TARGET_ALIAS_BYTES || entry.comment.size() > MAX_COMMENT_BYTES) {
    return unexpected(KeyringFailure{KeyringFailureKind::TooLong, "entry field"});
  }
  return {};
}

std::size_t utf16_byte_length(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // A two-byte "é" adds one unit and a four-byte emoji two: 3 units, so 6 bytes.
    units += c >= 0xF0 ? 2 : 1;        // four-byte forms need a surrogate pair
  }
  return units * 2;
}

void wipe(std::string& secret) {
  // Must come before clear(), which sets the size to zero; unlike a plain memset, it is not
  // optimised away.
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace ombrail
