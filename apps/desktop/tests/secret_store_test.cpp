// The checks that run before the keyring is reached; these need no keyring.
#include "secrets/secret_store.h"

#include <string>

#include <gtest/gtest.h>

#include "commands/command_table.h"

namespace ombrail {
namespace {

TEST(ValidateSecretKey, AcceptsTheKeyAlphabetUpTo128Bytes) {
  // One byte is enough and 128 are the most; letters of both cases, digits and the signs . _ : -
  // may be mixed.
  const std::string accepted[] = {"api-token", "magic-binding", "trusted-device", "a", "A.b:c_d-0", std::string(128, 'k')};
  for (const auto& key : accepted) {
    EXPECT_TRUE(validate_secret_key(key).has_value()) << key;
  }
}

TEST(ValidateSecretKey, RefusesEverythingElse) {
  // One byte past the limit, then characters outside the alphabet, an accented letter among them.
  // The trailing newline and the NUL in the middle show that the whole string is checked, not just
  // the part a C string would show.
  const std::string refused[] = {
      "",           std::string(129, 'k'), "api token", "api/token", "clé", "api\ttoken",
      "api-token\n", std::string("a\0b", 3), "a+b",      "a@b",       "\x7f",
  };
  for (const auto& key : refused) {
    auto result = validate_secret_key(key);
    ASSERT_FALSE(result.has_value()) << key;
    // The code is a C string, so STREQ compares its text where EQ would compare addresses.
    EXPECT_STREQ(result.error().code, "invalid_key");
    EXPECT_EQ(result.error().message, "clé de secret invalide");
  }
}

TEST(SecretEntry, NamesTheKeyUnderTheService) {
  auto entry = secret_entry("api-token");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->service, "app.ombrail.desktop");
  EXPECT_EQ(entry->user_name, "api-token");
  // The target is the key, a dot, then the service.
  EXPECT_EQ(entry->target_name, "api-token.app.ombrail.desktop");
  EXPECT_EQ(entry->target_alias, "");
}

// Every command refuses a bad key or value before the keyring is asked.
TEST(SecretStore, ChecksComeBeforeTheKeyring) {
  // Each case holds a finished result: the commands run while the table is being built, before the
  // loop looks at the first one.
  struct Case {
    CommandResult<> result;
    const char* code;
    const char* message;
  };
  // get_secret carries a value when it succeeds, unlike the set and delete results. Only its error
  // is passed on, so that all three fit in one table.
  auto from_get = [](std::string_view key) -> CommandResult<> {
    auto got = get_secret(key);
    if (got) return {};
    return fail(std::move(got).error());
  };
  // In the last case 1281 ASCII characters become 2562 bytes of UTF-16: already too long for the
  // keyring, though well under the 2048 bytes that the value check lets through.
  const Case cases[] = {
      {from_get("bad key"), "invalid_key", "clé de secret invalide"},
      {delete_secret(""), "invalid_key", "clé de secret invalide"},
      {set_secret("bad key", "v"), "invalid_key", "clé de secret invalide"},
      // The value is looked at first: a bad key with a bad value reports the value.
      {set_secret("bad key", ""), "invalid_value", "secret vide ou trop long"},
      {set_secret("api-token", std::string(2049, 'v')), "invalid_value", "secret vide ou trop long"},
      // 2048 bytes pass the first check, but as UTF-16 they take 4096 bytes.
      {set_secret("api-token", std::string(2048, 'v')), "keyring_error", "secret trop long pour le trousseau"},
      {set_secret("api-token", std::string(1281, 'v')), "keyring_error", "secret trop long pour le trousseau"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.has_value()) << c.message;
    EXPECT_STREQ(c.result.error().code, c.code);
    EXPECT_EQ(c.result.error().message, c.message);
  }
}

TEST(MapKeyringError, MessageByKind) {
  struct Case {
    KeyringFailureKind kind;
    const char* message;
  };
  // Seven kinds share four messages. A missing entry, an invalid attribute and an ambiguous match
  // all fall back to the general one.
  const Case cases[] = {
      {KeyringFailureKind::StoreUnavailable, "trousseau du système indisponible"},
      {KeyringFailureKind::PlatformFailure, "trousseau du système indisponible"},
      {KeyringFailureKind::UnreadableValue, "secret illisible"},
      {KeyringFailureKind::TooLong, "secret trop long pour le trousseau"},
      {KeyringFailureKind::MissingEntry, "erreur du trousseau"},
      {KeyringFailureKind::InvalidAttribute, "erreur du trousseau"},
      {KeyringFailureKind::Ambiguous, "erreur du trousseau"},
  };
  for (const auto& c : cases) {
    // The detail given here must not reach the message, which is compared whole.
    auto error = map_keyring_error(KeyringFailure{c.kind, "detail"});
    EXPECT_STREQ(error.code, "keyring_error");
    EXPECT_EQ(error.message, c.message);
  }
}

TEST(KeyringLimits, EntryFields) {
  // A valid entry. Each case below copies it and spoils one field, so the error can come from that
  // field alone. An empty alias is accepted, while an empty target name is not.
  KeyringEntry entry{"app.ombrail.desktop", "k", "k.app.ombrail.desktop", "", "Ombrail"};
  EXPECT_TRUE(check_entry(entry).has_value());
  auto empty_target = entry;
  empty_target.target_name.clear();
  EXPECT_EQ(check_entry(empty_target).error().kind, KeyringFailureKind::InvalidAttribute);
  auto long_alias = entry;
  // Length is judged field by field and reported as another kind than an empty field: 257
  // characters are too many for the alias, 514 for the user name.
  long_alias.target_alias.assign(257, 'a');
  EXPECT_EQ(check_entry(long_alias).error().kind, KeyringFailureKind::TooLong);
  auto long_user = entry;
  long_user.user_name.assign(514, 'a');
  EXPECT_EQ(check_entry(long_user).error().kind, KeyringFailureKind::TooLong);
}

// Two bytes for each UTF-16 unit, whatever the UTF-8 length: é takes two bytes in UTF-8 and €
// takes three, yet both are one unit.
TEST(KeyringLimits, Utf16Length) {
  EXPECT_EQ(utf16_byte_length("abc"), 6u);
  EXPECT_EQ(utf16_byte_length("é"), 2u);
  EXPECT_EQ(utf16_byte_length("€"), 2u);
  EXPECT_EQ(utf16_byte_length("\xF0\x9F\x98\x80"), 4u);  // surrogate pair
}

TEST(SecretCommands, ArgumentsAreReadBeforeAnyBody) {
  const auto entries = secret_command_entries();
  ASSERT_EQ(entries.size(), 3u);
  // An empty AppState is enough, because each call below ends while its arguments are read or at
  // the key check.
  auto run = [&](std::string_view name, const nlohmann::json& args) {
    for (const auto& entry : entries) {
      if (entry.name == name) return entry.run(AppState{}, args);
    }
    // This text matches none of the answers expected below, so a renamed command fails the test.
    return CommandAnswer{false, "no such command"};
  };
  auto missing = run("secret_set", {{"key", "api-token"}});
  EXPECT_FALSE(missing.ok);
  // A failure to read the arguments is a bare JSON string, not an object with a code and a
  // message.
  EXPECT_EQ(missing.json,
            R"("invalid args `value` for command `secret_set`: command secret_set missing required key value")");
  auto wrong_type = run("secret_get", {{"key", 7}});
  EXPECT_EQ(wrong_type.json,
            R"("invalid args `key` for command `secret_get`: invalid type: integer `7`, expected a string")");
  // The key is a string, so it gets past the reading of arguments; the command's own check refuses
  // it, and the answer is now an object.
  auto bad_key = run("secret_delete", {{"key", "no spaces"}});
  EXPECT_FALSE(bad_key.ok);
  EXPECT_EQ(bad_key.json, R"({"code":"invalid_key","message":"clé de secret invalide"})");
}

}  // namespace
}  // namespace ombrail
