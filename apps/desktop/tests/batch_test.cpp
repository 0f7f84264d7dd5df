/*
 * Drives SQL batches through a SQLite connection and compares the answer, which is either a list
 * of change counts or one error text. The first word of the entries is checked, then the batch
 * runs in one transaction on a connection kept in the registry, and a failing entry undoes the
 * ones before it. The tests go from the word check through counts, parameters and rollback to
 * closing, and end with many threads sending batches while another closes the database.
 */
#include "database/batch.h"

#include <thread>

#include <gtest/gtest.h>

#include "database/database_lifecycle.h"
#include "support/database_fixture.h"

namespace ombrail {
namespace {

using Batch = testing::DatabaseTest;

constexpr const char* REFUSED = "invalid_sql: contrôle de transaction interdit";

// The first word is a run of letters after any Unicode white space, compared without regard to
// case. A digit or underscore ends it, so BEGIN2 and BEGIN_X count as BEGIN, while BEGINNING is a
// longer word. Comments are not skipped, so a word behind one gets through here and is left to the
// authorizer.
TEST(BeginsWithTransactionControl, FirstWordOnly) {
  struct Case {
    std::string sql;
    bool control;
  };
  const Case cases[] = {
      {"BEGIN", true},
      {"  commit", true},
      {"End Transaction", true},
      {"ROLLBACK TO sp", true},
      {"release sp", true},
      {"Savepoint a;", true},
      {"BEGIN_X", true},
      {"\t\n\r\v\fbegin", true},
      {"\u00A0\u00A0COMMIT", true},
      {"\u3000COMMIT", true},
      {"\u2028\u200A\u0085END", true},
      {"BEGINNING", false},
      {"BEGIN2", true},
      {"-- x\nBEGIN", false},
      {"/*x*/COMMIT", false},
      {"\u200BCOMMIT", false},  // zero width space is not White_Space
      {"ÉND", false},
      {"", false},
      {"SELECT 1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(begins_with_transaction_control(c.sql), c.control) << c.sql;
}

TEST_F(Batch, CountsPerEntry) {
  // An entry's count sums its statements, so the two inserts in the third give 2. Reads, blanks
  // and comments give 0. The update touches only the values 3 and 4, hence the final 2.
  EXPECT_EQ(run({"CREATE TABLE t(v)", "INSERT INTO t VALUES (1), (2)", "INSERT INTO t VALUES (3); INSERT INTO t VALUES (4)",
                 "SELECT * FROM t", "", "  ", "-- only a comment", "UPDATE t SET v = v + 1 WHERE v > 2"}),
            "[0,2,2,0,0,0,0,2]");
  // A write that is no INSERT, UPDATE or DELETE leaves the counter as it was.
  EXPECT_EQ(run({"DELETE FROM t WHERE v = 1", "PRAGMA user_version = 1", "CREATE TABLE u(x)"}), "[1,1,1]");
  EXPECT_EQ(select("PRAGMA user_version"), R"([{"user_version":1}])");
  EXPECT_EQ(run({}), "[]");
}

TEST_F(Batch, LastInsertRowidSeenByTheNextEntry) {
  ASSERT_EQ(run({"CREATE TABLE doc(id INTEGER PRIMARY KEY, body)", "CREATE TABLE outbox(doc_id)"}), "[0,0]");
  // last_insert_rowid belongs to the connection, so the second entry gets the document's id only
  // if both run on the same one with no other insert in between.
  const std::string edit = R"json([{"sql":"INSERT INTO doc(body) VALUES (?)","params":["a"]},
                                 {"sql":"INSERT INTO outbox VALUES (last_insert_rowid())","params":[]}])json";
  EXPECT_EQ(batch(edit), "[1,1]");
  EXPECT_EQ(select("SELECT doc_id FROM outbox"), R"([{"doc_id":1}])");
}

TEST_F(Batch, ParameterisedEntryHoldsOneStatement) {
  ASSERT_EQ(run({"CREATE TABLE t(v)"}), "[0]");
  struct Case {
    std::string statements;
    std::string answer;
  };
  // Blanks or a comment may follow the one statement. Text after it is itself compiled, which is
  // why nonsense gives a syntax error, at offset 1 because the remaining text starts with a space.
  // Absent or null params count as zero parameters.
  const Case cases[] = {
      {R"([{"sql":"INSERT INTO t VALUES (?);  ","params":[1]}])", "[1]"},
      {R"([{"sql":"INSERT INTO t VALUES (?); -- note","params":[2]}])", "[1]"},
      {R"([{"sql":"INSERT INTO t VALUES (?); SELECT 1","params":[3]}])",
       "invalid_sql: une instruction paramétrée ne peut pas en contenir plusieurs"},
      {R"([{"sql":"INSERT INTO t VALUES (?); nonsense","params":[3]}])",
       "sql_error: near \"nonsense\": syntax error in  nonsense at offset 1"},
      {R"([{"sql":"SELECT ?, ?","params":[1,2,3,4,5]}])",
       "sql_error: Wrong number of parameters passed to query. Got 5, needed 2"},
      {R"([{"sql":"SELECT ?, ?","params":[1]}])",
       "sql_error: Wrong number of parameters passed to query. Got 1, needed 2"},
      {R"([{"sql":"SELECT ?"}])", "sql_error: Wrong number of parameters passed to query. Got 0, needed 1"},
      {R"([{"sql":"SELECT ?","params":null}])", "sql_error: Wrong number of parameters passed to query. Got 0, needed 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(batch(c.statements), c.answer) << c.statements;
  // Only the two single-statement entries kept their rows.
  EXPECT_EQ(select("SELECT v FROM t ORDER BY v"), R"([{"v":1},{"v":2}])");
}

TEST_F(Batch, TransactionControlRefusedBeforeAnythingRuns) {
  ASSERT_EQ(run({"CREATE TABLE t(v)"}), "[0]");
  for (const char* control : {"  commit", "begin", "End Transaction", "ROLLBACK TO sp", "release sp", "Savepoint a;",
                              "BEGIN_X", "\u00A0\u3000COMMIT"}) {
    // The control word stands last, so a check made entry by entry during the run would already
    // have inserted two rows.
    EXPECT_EQ(run({"INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)", control}), REFUSED) << control;
  }
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":0}])");
  // Past the first-word check, the authorizer refuses it and the batch rolls back.
  EXPECT_EQ(run({"INSERT INTO t VALUES (1)", "/* x */ BEGIN"}), "forbidden_sql: instruction SQL interdite");
  // The first word is SELECT; the COMMIT sits in the second statement, out of reach of the word
  // check.
  EXPECT_EQ(run({"INSERT INTO t VALUES (1)", "SELECT 1; COMMIT"}), "forbidden_sql: instruction SQL interdite");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":0}])");
  // BEGINNING is not a transaction word: it fails as SQL, not as control.
  EXPECT_EQ(run({"BEGINNING"}), "sql_error: near \"BEGINNING\": syntax error in BEGINNING at offset 0");
}

TEST_F(Batch, FailedEntryRollsBackTheBatch) {
  ASSERT_EQ(run({"CREATE TABLE t(v UNIQUE)", "INSERT INTO t VALUES (1)"}), "[0,1]");
  EXPECT_EQ(run({"INSERT INTO t VALUES (2)", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (3)"}),
            "sql_error: UNIQUE constraint failed: t.v");
  // A conflict clause that ends the transaction itself: no ROLLBACK is needed.
  EXPECT_EQ(run({"INSERT INTO t VALUES (4)", "INSERT OR ROLLBACK INTO t VALUES (1)"}),
            "sql_error: UNIQUE constraint failed: t.v");
  EXPECT_EQ(select("SELECT v FROM t"), R"([{"v":1}])");
  // The connection is usable and in autocommit mode afterwards.
  EXPECT_EQ(run({"INSERT INTO t VALUES (5)"}), "[1]");
}

TEST_F(Batch, ReadingComesFirstAndClosingRefuses) {
  // These two calls each have two faults, and the answer tells which check comes first: the
  // statements and their parameters are read before the database name is judged.
  EXPECT_EQ(batch(R"({"sql":"x"})", "bad name"), "invalid_params: statements doit être un tableau");
  EXPECT_EQ(batch(R"([{"sql":"x","params":[true]}])", "bad name"), "invalid_params: booléen non pris en charge");
  EXPECT_EQ(batch("[]", "bad name"), "invalid_name: nom de base invalide");
  registry.closing = true;
  EXPECT_EQ(batch("[]", "never-opened"), "db_closing: l'application redémarre");
  EXPECT_FALSE(std::filesystem::exists(dir / "db"));
}

TEST_F(Batch, OpenTransactionLeftOnTheConnectionIsReported) {
  // An empty batch is enough to open the database, which the at() below needs.
  ASSERT_EQ(run({}), "[]");
  {
    std::lock_guard lock(registry.mutex);
    auto& database = registry.databases.at("main");
    // The flag lets this BEGIN past the authorizer, which refuses transaction statements in a
    // batch, and is lowered again at once.
    database.internal->store(true);
    ASSERT_EQ(sqlite3_exec(database.connection.get(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    database.internal->store(false);
  }
  EXPECT_EQ(run({"SELECT 1"}), "internal: transaction restée ouverte");
}

// Batches from many threads on one database, while another thread closes it:
// each outbox row must point at the document row inserted by the same batch.
TEST_F(Batch, ConcurrentBatchesNeverInterleave) {
  ASSERT_EQ(run({"CREATE TABLE doc(id INTEGER PRIMARY KEY, writer, seq)", "CREATE TABLE outbox(doc_id, writer, seq)"}),
            "[0,0]");
  constexpr int THREADS = 8;
  constexpr int BATCHES = 50;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int writer = 0; writer < THREADS; ++writer) {
    threads.emplace_back([&, writer] {
      for (int seq = 0; seq < BATCHES; ++seq) {
        // nlohmann turns a braced list into an object when each element is a pair led by a string,
        // so the entries become objects, whereas {writer, seq} becomes an array of two numbers.
        const auto statements = nlohmann::json::array({
            {{"sql", "INSERT INTO doc(writer, seq) VALUES (?, ?)"}, {"params", {writer, seq}}},
            {{"sql", "INSERT INTO outbox VALUES (last_insert_rowid(), ?, ?)"}, {"params", {writer, seq}}},
        });
        auto counts = execute_batch(registry, "main", statements);
        if (!counts || *counts != std::vector<std::int64_t>{1, 1}) ++failures;
        if (seq % 10 == 0 && !select_rows(registry, "main", "SELECT count(*) FROM doc", std::nullopt)) ++failures;
      }
    });
  }
  // Closing in between only makes the next batch open the database again.
  threads.emplace_back([&] {
    for (int i = 0; i < 20; ++i) {
      if (!close_database(registry, "main")) ++failures;
      std::this_thread::yield();
    }
  });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  // A row id taken from another thread's batch would join to a document with a different writer or
  // seq and drop out, leaving fewer than 8 * 50 = 400.
  EXPECT_EQ(select("SELECT count(*) AS n FROM outbox o JOIN doc d ON d.id = o.doc_id "
                   "AND d.writer = o.writer AND d.seq = o.seq"),
            "[{\"n\":" + std::to_string(THREADS * BATCHES) + "}]");
}

}  // namespace
}  // namespace ombrail
