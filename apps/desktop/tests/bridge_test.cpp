/*
 * Sends JSON messages to the bridge as a page would and reads back the reply envelopes, while a
 * fake host records what would reach the system. Commands found in the test table run on the pool,
 * and their answers wait until the test calls run_main_tasks. Built-in commands, refusals by the
 * access rules and events are dealt with during the call itself. A refusal carries plain text as
 * its error, a failure an object with code and message.
 */
#include "lib/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "commands/arguments.h"
#include "lib/navigation.h"
#include "support/fake_host.h"

namespace ombrail {
namespace {

using testing::FakeHost;

// Shared at file scope because command bodies are plain function pointers and can capture nothing;
// atomic because pool threads run them at the same time.
std::atomic<int> running{0};
std::atomic<int> most_running{0};
std::atomic<bool> restore_succeeds{true};

CommandAnswer echo_body(const AppState&, const nlohmann::json& args) {
  int now = ++running;
  // Raises the maximum without a lock. A failed exchange reloads seen, so with now at 3 the loop
  // tries again while seen is 2 and gives up once another thread has stored 3 or more.
  for (int seen = most_running; now > seen && !most_running.compare_exchange_weak(seen, now);) {
  }
  // Holds the body open long enough for others to start, so that an overlap can be measured.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  --running;
  auto name = text_argument(args, "db_size", "name");
  if (!name) return CommandAnswer::refusal(name.error());
  return CommandAnswer::success(nlohmann::json(*name));
}

CommandAnswer failing_body(const AppState&, const nlohmann::json&) { throw std::runtime_error("boom"); }

CommandAnswer restore_body(const AppState&, const nlohmann::json&) {
  if (restore_succeeds) return CommandAnswer::success(nlohmann::json(nullptr));
  return CommandAnswer::error(CommandError(codes::invalid_backup, "sauvegarde invalide"));
}

// db_select is left out although the access rules grant it, which gives RefusalTexts its case of a
// granted command with no handler.
const CommandEntry entries[] = {
    {"db_size", &echo_body},
    {"db_close", &failing_body},
    {"backup_restore", &restore_body},
};

const CommandEntry* test_lookup(std::string_view name) {
  for (const auto& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

struct Fixture : ::testing::Test {
  FakeHost host;
  BlockingPool pool;
  // Declared after host and pool because members are built in order and both are passed in here.
  Bridge bridge{app_config(), host, AppState{}, pool, &test_lookup};
  std::vector<std::string> answers;  // reply envelopes, in answer order

  // Replies append without a lock, so they have to run on the test's own thread.
  Reply collect() {
    return [this](const CommandAnswer& answer) { answers.push_back(reply_envelope(answer)); };
  }
  void call(const std::string& message) { bridge.handle_message(message, {"main", std::string(ASSET_ORIGIN)}, collect()); }
};

using BridgeTest = Fixture;

TEST_F(BridgeTest, AppInfoIsAnsweredAtOnce) {
  call(R"({"cmd":"app_info"})");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], R"({"ok":true,"value":{"os":"linux","version":"0.6.0"}})");
}

TEST_F(BridgeTest, RefusalTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cmd":"plugin:process|exit"})", R"("Command plugin:process|exit not allowed by ACL")"},
      {R"({"cmd":"db_select_x","args":{}})", R"("Command db_select_x not allowed by ACL")"},
      // Granted, but nothing handles it in this build.
      {R"({"cmd":"db_select","args":{}})", R"("Command db_select not found")"},
      {R"({"cmd":"plugin:updater|check"})", R"("Command plugin:updater|check not found")"},
      {R"({"cmd":"plugin:opener|open_url","args":{"url":"http://example.org"}})",
       R"("Not allowed to open url http://example.org")"},
      {R"({"args":{}})", R"("invalid call: expected {\"cmd\": <name>, \"args\": {…}}")"},
      {"not json", R"("invalid call: expected {\"cmd\": <name>, \"args\": {…}}")"},
  };
  for (auto [message, refusal] : cases) {
    answers.clear();
    call(message);
    ASSERT_EQ(answers.size(), 1u) << message;
    EXPECT_EQ(answers[0], std::string(R"({"ok":false,"error":)") + refusal + "}") << message;
  }
  EXPECT_TRUE(host.opened_urls.empty());

  answers.clear();
  // The same command is answered for the app's own origin, so here only the foreign origin can
  // cause the refusal.
  bridge.handle_message(R"({"cmd":"app_info"})", {"main", "https://example.org"}, collect());
  EXPECT_EQ(answers, std::vector<std::string>{R"({"ok":false,"error":"Command app_info not allowed by ACL"})"});
}

TEST_F(BridgeTest, InvokeHandlerTakesOnlyTheProgramsCommands) {
  for (const char* name : {"db_size_", "DB_SIZE", "db_siz", "plugin:window|destroy", ""}) {
    InvokeRequest request{name, nlohmann::json::object(), {}, collect()};
    // False means the request was not taken and gets no answer, as the empty list below confirms.
    // Names must match exactly, with no prefix or case folding.
    EXPECT_FALSE(bridge.invoke_handler(request)) << name;
  }
  EXPECT_TRUE(answers.empty());
}

TEST_F(BridgeTest, BodiesRunOffTheMainThreadAndAnswerThroughIt) {
  constexpr int calls = 200;
  for (int i = 0; i < calls; ++i) call(R"({"cmd":"db_size","args":{"name":"base-)" + std::to_string(i) + R"("}})");
  EXPECT_TRUE(answers.empty());  // nothing is answered before the main loop runs the answers
  host.run_main_tasks(calls);
  ASSERT_EQ(answers.size(), static_cast<size_t>(calls));
  // Pool jobs may finish in any order, so the answers are compared as a set. 200 distinct ones
  // show that none was lost or given twice.
  std::set<std::string> distinct(answers.begin(), answers.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(calls));
  EXPECT_TRUE(distinct.contains(R"({"ok":true,"value":"base-199"})"));
  EXPECT_GT(most_running.load(), 1);
}

TEST_F(BridgeTest, ArgumentRefusalsAndBodyFailuresStayApart) {
  // An argument of the wrong type is refused with a text, while the body that throws yields an
  // error object in which the exception's own message does not appear.
  call(R"({"cmd":"db_size","args":{"name":7}})");
  call(R"({"cmd":"db_close","args":{"name":"x"}})");
  host.run_main_tasks(2);
  std::set<std::string> got(answers.begin(), answers.end());
  EXPECT_TRUE(got.contains(
      R"({"ok":false,"error":"invalid args `name` for command `db_size`: invalid type: integer `7`, expected a string"})"));
  EXPECT_TRUE(got.contains(R"({"ok":false,"error":{"code":"internal","message":"tâche interrompue"}})"));
}

TEST(BridgeWrapper, AJobThatNeverRunsAnswersTaskInterrupted) {
  FakeHost host;
  std::vector<std::string> answers;
  {
    // With no threads the job can only stay queued. The bridge, declared later, is destroyed
    // before the pool, so an answer given as the pool goes must reach the host without it.
    BlockingPool no_threads(0);
    Bridge bridge(app_config(), host, AppState{}, no_threads, &test_lookup);
    bridge.handle_message(R"({"cmd":"db_size","args":{"name":"x"}})", {"main", std::string(ASSET_ORIGIN)},
                          [&](const CommandAnswer& answer) { answers.push_back(reply_envelope(answer)); });
  }  // the pool goes with its job still queued
  host.run_main_tasks(1);
  EXPECT_EQ(answers, std::vector<std::string>{R"({"ok":false,"error":{"code":"internal","message":"tâche interrompue"}})"});
}

TEST_F(BridgeTest, ASuccessfulRestoreRestartsBeforeAnswering) {
  restore_succeeds = true;
  bridge.handle_message(R"({"cmd":"backup_restore","args":{}})", {"main", std::string(ASSET_ORIGIN)},
                        [this](const CommandAnswer& answer) {
                          // Checked inside the reply, because after run_main_tasks the order of
                          // restart and answer could no longer be told.
                          EXPECT_EQ(host.restarts, 1);
                          answers.push_back(reply_envelope(answer));
                        });
  host.run_main_tasks(1);
  EXPECT_EQ(answers, std::vector<std::string>{R"({"ok":true,"value":null})"});

  restore_succeeds = false;
  answers.clear();
  call(R"({"cmd":"backup_restore","args":{}})");
  host.run_main_tasks(1);
  EXPECT_EQ(host.restarts, 1);
  EXPECT_EQ(answers, std::vector<std::string>{
                         R"({"ok":false,"error":{"code":"invalid_backup","message":"sauvegarde invalide"}})"});
}

TEST_F(BridgeTest, EventsReachThePageOnlyWhileItListens) {
  bridge.emit("deep-link", "ombrail://p/1");
  EXPECT_TRUE(host.events.empty());
  call(R"({"cmd":"plugin:event|listen","args":{"event":"deep-link"}})");
  // The earlier event was dropped, not kept for later: listening delivers nothing by itself and
  // returns the id that unlisten needs.
  ASSERT_EQ(answers.size(), 1u);
  auto id = nlohmann::json::parse(answers[0])["value"].get<long long>();
  bridge.emit("deep-link", "ombrail://p/\"1\"");
  // The payload is passed on as JSON, so the quotes inside it arrive escaped.
  EXPECT_EQ(host.events, std::vector<std::string>{R"(deep-link "ombrail://p/\"1\"")"});
  call(R"({"cmd":"plugin:event|unlisten","args":{"event":"deep-link","eventId":)" + std::to_string(id) + "}}");
  bridge.emit("deep-link", "ombrail://p/2");
  EXPECT_EQ(host.events.size(), 1u);
}

TEST_F(BridgeTest, CloseAsksAListeningPageFirst) {
  EXPECT_TRUE(bridge.close_requested());
  call(R"({"cmd":"plugin:event|listen","args":{"event":"close-requested"}})");
  EXPECT_FALSE(bridge.close_requested());
  EXPECT_EQ(host.events, std::vector<std::string>{"close-requested null"});
  EXPECT_TRUE(bridge.close_requested());  // asked again while the page is busy: it closes

  // A new page starts afresh: not asked before it listens, asked once it does.
  bridge.page_replaced();
  // page_replaced clears both the listener and the memory of having asked. Had the listener
  // stayed, this would be false; had the memory stayed, the next request would be true.
  EXPECT_TRUE(bridge.close_requested());
  call(R"({"cmd":"plugin:event|listen","args":{"event":"close-requested"}})");
  EXPECT_FALSE(bridge.close_requested());
  EXPECT_EQ(host.events, (std::vector<std::string>{"close-requested null", "close-requested null"}));
}

TEST_F(BridgeTest, ANewWindowGoesToTheBrowserOrTellsThePage) {
  call(R"({"cmd":"plugin:event|listen","args":{"event":"external-failed"}})");
  bridge.new_window_requested("https://journal.example/suite", true);
  EXPECT_EQ(host.opened_urls, std::vector<std::string>{"https://journal.example/suite"});
  EXPECT_TRUE(host.events.empty());

  // Plain http and the app's own scheme are not handed to the browser; the page is told of each
  // attempt instead.
  bridge.new_window_requested("http://journal.example/suite", true);
  bridge.new_window_requested("ombrail-app://localhost/index.html", true);
  EXPECT_EQ(host.events, (std::vector<std::string>{"external-failed null", "external-failed null"}));

  // Not clicked: neither opened nor told.
  bridge.new_window_requested("https://journal.example/autre", false);
  EXPECT_EQ(host.opened_urls.size(), 1u);
  EXPECT_EQ(host.events.size(), 2u);
  EXPECT_TRUE(host.opened.empty());
}

TEST_F(BridgeTest, FacilitiesDoWhatTheyAreGrantedFor) {
  call(R"({"cmd":"plugin:opener|open_url","args":{"url":"mailto:aide@example.org"}})");
  EXPECT_EQ(host.opened_urls, std::vector<std::string>{"mailto:aide@example.org"});
  host.picked_folder = "/home/autrice/Sauvegardes";
  call(R"({"cmd":"plugin:dialog|open","args":{"options":{"directory":true}}})");
  call(R"({"cmd":"plugin:window|destroy"})");
  EXPECT_EQ(host.destroyed, 1);
  // Answers are indexed by call: 0 is the link, 1 the folder, 2 the window, and so on, so a call
  // added above shifts the later indexes.
  EXPECT_EQ(answers[1], R"({"ok":true,"value":"/home/autrice/Sauvegardes"})");
  // Flags of the wrong type are refused, not thrown out of the main loop.
  call(R"({"cmd":"plugin:dialog|open","args":{"options":{"directory":"oui"}}})");
  call(R"({"cmd":"plugin:dialog|open","args":{"options":{"directory":true,"multiple":1}}})");
  // A directory flag of "oui" counts as not set, so the choice is refused; a multiple of 1 is not
  // taken for true, so the folder is still given.
  EXPECT_EQ(answers[3], R"({"ok":false,"error":"only the choice of one folder is supported"})");
  EXPECT_EQ(answers[4], R"({"ok":true,"value":"/home/autrice/Sauvegardes"})");
  // Focus mode's full screen is the window's: on, a flag of another type refused, off.
  call(R"({"cmd":"plugin:window|set_fullscreen","args":{"fullscreen":true}})");
  call(R"({"cmd":"plugin:window|set_fullscreen","args":{"fullscreen":"oui"}})");
  call(R"({"cmd":"plugin:window|set_fullscreen","args":{"fullscreen":false}})");
  // Only two entries, since the refused middle call never reached the host.
  EXPECT_EQ(host.fullscreens, (std::vector<bool>{true, false}));
  EXPECT_EQ(answers[6], R"({"ok":false,"error":"invalid args `fullscreen` for command `set_fullscreen`: expected a boolean"})");
}

}  // namespace
}  // namespace ombrail
