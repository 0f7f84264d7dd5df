// The secret store against a real Secret Service. run_with_keyring.sh starts a
// private bus and keyring for each run and says which one through
// OMBRAIL_TEST_KEYRING; without it these tests skip rather than touch the
// user's own keyring. Secret values carry a marker that ctest refuses to see
// in any output, and comparisons never print them.
#include <libsecret/secret.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "secrets/secret_store.h"

namespace ombrail {
namespace {

bool keyring_is(const char* mode) {
  const char* actual = std::getenv("OMBRAIL_TEST_KEYRING");
  return actual != nullptr && std::string(actual) == mode;
}

std::string marked_secret() {
  static std::mt19937_64 random{std::random_device{}()};
  return "S3CR3T-" + std::to_string(random());
}

// Runs a command line of fixed words, optionally feeding it bytes, and answers
// its standard output (never shown) and exit status.
struct ToolRun {
  std::string out;
  int status;
};
ToolRun run_tool(const std::string& command, const std::string* input = nullptr) {
  ToolRun run{"", -1};
  if (input != nullptr) {
    FILE* pipe = ::popen(command.c_str(), "w");
    if (pipe == nullptr) return run;
    std::fwrite(input->data(), 1, input->size(), pipe);
    run.status = ::pclose(pipe);
    return run;
  }
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  run.status = ::pclose(pipe);
  return run;
}

ToolRun lookup(const std::string& key) {
  return run_tool("secret-tool lookup service app.ombrail.desktop account " + key + " 2>/dev/null");
}

CommandAnswer command(std::string_view name, const nlohmann::json& args) {
  for (const auto& entry : secret_command_entries()) {
    if (entry.name == name) return entry.run(AppState{}, args);
  }
  return CommandAnswer{false, "no such command"};
}

void expect_unavailable(const CommandResult<>& result) {
  ASSERT_FALSE(result.has_value());
  EXPECT_STREQ(result.error().code, "keyring_error");
  EXPECT_EQ(result.error().message, "trousseau du système indisponible");
}

CommandResult<> get_as_result(std::string_view key) {
  auto got = get_secret(key);
  if (!got) return fail(std::move(got).error());
  return {};
}

class SecretKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!keyring_is("unlocked")) GTEST_SKIP() << "needs run_with_keyring.sh";
  }
};

TEST_F(SecretKeyring, SetGetReplaceDeleteThroughTheCommands) {
  EXPECT_EQ(command("secret_get", {{"key", "api-token"}}).json, "null");

  const std::string first = marked_secret(), second = marked_secret();
  auto set = command("secret_set", {{"key", "api-token"}, {"value", first}});
  EXPECT_TRUE(set.ok);
  EXPECT_EQ(set.json, "null");
  auto got = command("secret_get", {{"key", "api-token"}});
  EXPECT_TRUE(got.ok);
  EXPECT_TRUE(got.json == nlohmann::json(first).dump()) << "secret_get did not answer the stored value";

  // Replacing keeps one item, which other programs of the desktop see.
  ASSERT_TRUE(set_secret("api-token", second).has_value());
  auto seen = lookup("api-token");
  EXPECT_EQ(seen.status, 0);
  EXPECT_TRUE(seen.out == second) << "secret-tool did not see the replaced value";
  auto items = run_tool("secret-tool search --all service app.ombrail.desktop account api-token 2>&1");
  std::size_t count = 0;
  for (std::size_t at = items.out.find("\n["); at != std::string::npos; at = items.out.find("\n[", at + 1)) ++count;
  if (items.out.rfind("[", 0) == 0) ++count;
  EXPECT_EQ(count, 1u);

  EXPECT_EQ(command("secret_delete", {{"key", "api-token"}}).json, "null");
  EXPECT_EQ(command("secret_get", {{"key", "api-token"}}).json, "null");
  EXPECT_NE(lookup("api-token").status, 0);
  // Deleting what is not there is still a success.
  EXPECT_EQ(command("secret_delete", {{"key", "api-token"}}).json, "null");
}

TEST_F(SecretKeyring, KeysAreSeparateAlsoFromSeveralThreads) {
  const std::vector<std::string> keys = {"api-token", "magic-binding", "trusted-device", "a:b.c_d-9"};
  std::vector<std::string> values;
  for (std::size_t i = 0; i < keys.size(); ++i) values.push_back(marked_secret());

  std::vector<int> matched(keys.size(), 0);
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    workers.emplace_back([&, i] {
      auto stored = set_secret(keys[i], values[i]);
      auto read = get_secret(keys[i]);
      matched[i] = stored.has_value() && read.has_value() && read->has_value() && **read == values[i];
    });
  }
  for (auto& worker : workers) worker.join();
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(matched[i]) << keys[i];

  ASSERT_TRUE(delete_secret("magic-binding").has_value());
  auto others = get_secret("trusted-device");
  ASSERT_TRUE(others.has_value());
  EXPECT_TRUE(others->has_value() && **others == values[2]);
  for (const auto& key : keys) ASSERT_TRUE(delete_secret(key).has_value());
}

TEST_F(SecretKeyring, LengthLimitCountsUtf16Units) {
  struct Case {
    std::string value;
    bool stored;
  };
  std::string emoji;
  for (int i = 0; i < 512; ++i) emoji += "\xF0\x9F\x94\x91";  // 2048 bytes, 1024 UTF-16 units
  std::string accents;
  for (int i = 0; i < 1024; ++i) accents += "é";  // 2048 bytes, 1024 units
  const Case cases[] = {
      {std::string(1280, 'a'), true}, {accents, true}, {emoji, true}, {"x", true}, {std::string(1281, 'a'), false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(set_secret("api-token", "before").has_value());
    auto stored = set_secret("api-token", c.value);
    EXPECT_EQ(stored.has_value(), c.stored) << c.value.size() << " bytes";
    if (!c.stored) {
      EXPECT_EQ(stored.error().message, "secret trop long pour le trousseau");
    }
    auto read = get_secret("api-token");
    ASSERT_TRUE(read.has_value() && read->has_value());
    EXPECT_TRUE(**read == (c.stored ? c.value : std::string("before"))) << c.value.size() << " bytes";
  }
  ASSERT_TRUE(delete_secret("api-token").has_value());
}

TEST_F(SecretKeyring, ReadsItemsOtherToolsWrote) {
  const std::string text = "S3CR3T-é-€";
  ASSERT_EQ(run_tool("secret-tool store --label=t service app.ombrail.desktop account trusted-device", &text).status, 0);
  auto read = get_secret("trusted-device");
  ASSERT_TRUE(read.has_value() && read->has_value());
  EXPECT_TRUE(**read == text);
  // Writing the key afterwards replaces that item rather than adding one.
  const std::string replacement = marked_secret();
  ASSERT_TRUE(set_secret("trusted-device", replacement).has_value());
  auto replaced = get_secret("trusted-device");
  ASSERT_TRUE(replaced.has_value() && replaced->has_value());
  EXPECT_TRUE(**replaced == replacement);

  const std::string not_text = "\xFF\xFE\x00";
  ASSERT_EQ(run_tool("secret-tool store --label=t service app.ombrail.desktop account trusted-device", &not_text).status,
            0);
  auto unreadable = get_secret("trusted-device");
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_STREQ(unreadable.error().code, "keyring_error");
  EXPECT_EQ(unreadable.error().message, "secret illisible");

  // A second item answering the same key makes the secret ambiguous; deleting
  // the key removes both.
  const std::string other = marked_secret();
  ASSERT_EQ(
      run_tool("secret-tool store --label=t service app.ombrail.desktop account trusted-device origin copy", &other)
          .status,
      0);
  auto ambiguous = get_secret("trusted-device");
  ASSERT_FALSE(ambiguous.has_value());
  EXPECT_EQ(ambiguous.error().message, "erreur du trousseau");
  ASSERT_TRUE(delete_secret("trusted-device").has_value());
  auto gone = get_secret("trusted-device");
  ASSERT_TRUE(gone.has_value());
  EXPECT_FALSE(gone->has_value());
}

// Run in a session of its own: once locked, the collection stays locked.
TEST(LockedKeyring, AnswersUnavailableWithoutPrompting) {
  if (!keyring_is("unlocked")) GTEST_SKIP() << "needs run_with_keyring.sh";
  ASSERT_TRUE(set_secret("api-token", marked_secret()).has_value());

  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr);
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  GList* objects = g_list_append(nullptr, collection);
  EXPECT_GE(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);

  expect_unavailable(get_as_result("api-token"));
  expect_unavailable(set_secret("api-token", marked_secret()));
  expect_unavailable(delete_secret("api-token"));
}

TEST(MissingCollection, AnswersUnavailable) {
  if (!keyring_is("none")) GTEST_SKIP() << "needs run_with_keyring.sh --without-collection";
  expect_unavailable(get_as_result("api-token"));
  expect_unavailable(set_secret("api-token", marked_secret()));
  expect_unavailable(delete_secret("api-token"));
}

TEST(NoSecretService, AnswersUnavailableAndWritesNothingElsewhere) {
  if (!keyring_is("unreachable")) GTEST_SKIP() << "needs a bus address that leads nowhere";
  expect_unavailable(get_as_result("api-token"));
  expect_unavailable(set_secret("api-token", marked_secret()));
  expect_unavailable(delete_secret("api-token"));
  auto answer = command("secret_get", {{"key", "api-token"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, R"({"code":"keyring_error","message":"trousseau du système indisponible"})");
}

}  // namespace
}  // namespace ombrail
