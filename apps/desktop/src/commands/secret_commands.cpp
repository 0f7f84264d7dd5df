// secret_get, secret_set and secret_delete: the page's access to the secret
// store. The answers carry the secret to the page and nowhere else.
#include <array>

#include "commands/arguments.h"
#include "commands/command_table.h"
#include "secrets/secret_store.h"

namespace ombrail {

namespace {

// An argument that cannot be read comes back as a plain-text refusal, while a failure of the store
// comes back as an error object; the other two commands keep the same split.
CommandAnswer run_secret_get(const AppState&, const nlohmann::json& args) {
  auto key = text_argument(args, "secret_get", "key");
  if (!key) return CommandAnswer::refusal(key.error());
  auto secret = get_secret(*key);
  if (!secret) return CommandAnswer::error(std::move(secret).error());
  // A key with no stored secret is a success carrying null, so the page can tell it from a store
  // failure and from a stored empty text.
  if (!secret->has_value()) return CommandAnswer::success(nlohmann::json(nullptr));
  auto answer = CommandAnswer::success(nlohmann::json(**secret));
  // Wiped only after the answer has been built from it; the other order would send the page the
  // wiped text.
  wipe(**secret);
  return answer;
}

CommandAnswer run_secret_set(const AppState&, const nlohmann::json& args) {
  auto key = text_argument(args, "secret_set", "key");
  if (!key) return CommandAnswer::refusal(key.error());
  auto value = text_argument(args, "secret_set", "value");
  if (!value) return CommandAnswer::refusal(value.error());
  auto stored = set_secret(*key, *value);
  // Wiped before the result is looked at, so the failure path below leaves no readable value here
  // either.
  wipe(*value);
  if (!stored) return CommandAnswer::error(std::move(stored).error());
  return CommandAnswer::success(nlohmann::json(nullptr));
}

CommandAnswer run_secret_delete(const AppState&, const nlohmann::json& args) {
  auto key = text_argument(args, "secret_delete", "key");
  if (!key) return CommandAnswer::refusal(key.error());
  auto deleted = delete_secret(*key);
  if (!deleted) return CommandAnswer::error(std::move(deleted).error());
  return CommandAnswer::success(nlohmann::json(nullptr));
}

constexpr std::array SECRET_COMMANDS = {
    CommandEntry{"secret_get", run_secret_get},
    CommandEntry{"secret_set", run_secret_set},
    CommandEntry{"secret_delete", run_secret_delete},
};

}  // namespace

// The span points into a table of static duration, so it stays valid after the call.
std::span<const CommandEntry> secret_command_entries() { return SECRET_COMMANDS; }

}  // namespace ombrail
