/*
 * Turns keys and values into keyring calls, and keyring failures into command errors. Reading,
 * writing and deleting all build their entry through secret_entry first, so a malformed key is
 * refused before the keyring is touched. A missing entry is an ordinary outcome when reading or
 * deleting, while other failures go through map_keyring_error. No state is kept between calls.
 */
#include "secrets/secret_store.h"

namespace ombrail {

namespace {

constexpr const char* ENTRY_COMMENT = "Ombrail";

bool is_key_character(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':' || c == '_';
}

}  // namespace

CommandResult<> validate_secret_key(std::string_view key) {
  if (key.empty() || key.size() > MAX_SECRET_KEY_BYTES) return fail(codes::invalid_key, "clé de secret invalide");
  // Each byte is tested alone, so the bytes of a non-ASCII UTF-8 character are refused.
  for (unsigned char c : key) {
    if (!is_key_character(c)) return fail(codes::invalid_key, "clé de secret invalide");
  }
  return {};
}

CommandResult<KeyringEntry> secret_entry(std::string_view key) {
  if (auto valid = validate_secret_key(key); !valid) return fail(std::move(valid).error());
  KeyringEntry entry;
  entry.service = SECRET_SERVICE;
  entry.user_name = key;
  entry.target_name = std::string(key) + "." + std::string(SECRET_SERVICE);
  entry.comment = ENTRY_COMMENT;
  // A valid key has at most 128 bytes, under the 513 allowed for user_name, and the dot keeps
  // target_name from being empty.
  if (auto checked = check_entry(entry); !checked) return fail(map_keyring_error(std::move(checked).error()));
  return entry;
}

CommandError map_keyring_error(KeyringFailure failure) {
  switch (failure.kind) {
    case KeyringFailureKind::PlatformFailure:
    case KeyringFailureKind::StoreUnavailable:
      return CommandError(codes::keyring_error, "trousseau du système indisponible");
    case KeyringFailureKind::UnreadableValue:
      return CommandError(codes::keyring_error, "secret illisible");
    case KeyringFailureKind::TooLong:
      return CommandError(codes::keyring_error, "secret trop long pour le trousseau");
    // Takes in MissingEntry, InvalidAttribute and Ambiguous; get_secret and delete_secret handle
    // MissingEntry before calling here.
    default:
      return CommandError(codes::keyring_error, "erreur du trousseau");
  }
}

CommandResult<std::optional<std::string>> get_secret(std::string_view key) {
  auto entry = secret_entry(key);
  if (!entry) return fail(std::move(entry).error());
  auto text = keyring_read(*entry);
  if (text) return std::optional<std::string>(std::move(text).value());
  if (text.error().kind == KeyringFailureKind::MissingEntry) return std::optional<std::string>();
  return fail(map_keyring_error(std::move(text).error()));
}

CommandResult<> set_secret(std::string_view key, std::string_view value) {
  // Counts UTF-8 bytes, while keyring_write counts UTF-16 bytes against 2560: 1281 ASCII
  // characters pass here but take 2562 bytes there and come back as keyring_error.
  if (value.empty() || value.size() > MAX_SECRET_VALUE_BYTES) {
    return fail(codes::invalid_value, "secret vide ou trop long");
  }
  auto entry = secret_entry(key);
  if (!entry) return fail(std::move(entry).error());
  if (auto written = keyring_write(*entry, value); !written) return fail(map_keyring_error(std::move(written).error()));
  return {};
}

CommandResult<> delete_secret(std::string_view key) {
  auto entry = secret_entry(key);
  if (!entry) return fail(std::move(entry).error());
  auto deleted = keyring_delete(*entry);
  if (!deleted && deleted.error().kind != KeyringFailureKind::MissingEntry) {
    return fail(map_keyring_error(std::move(deleted).error()));
  }
  return {};
}

}  // namespace ombrail
