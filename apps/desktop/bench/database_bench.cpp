// Edits per second for the page's typical write, a batch of two statements
// (a stored update and its outbox row taking the update's number through
// last_insert_rowid()), through execute_batch and through a raw SQLite
// connection configured the same way, one transaction per edit on both;
// then the large values of blob_bench.cpp.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "blob_bench.h"
#include "database/base64.h"
#include "database/batch.h"
#include "database/sqlite_memory.h"
#include "database/database_registry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Five rounds of 4,000 make 20,000 edits on each side.
constexpr int ROUNDS = 5;
constexpr int EDITS_PER_ROUND = 4000;
constexpr std::size_t UPDATE_BYTES = 64;

const char* SCHEMA =
    "CREATE TABLE updates (seq INTEGER PRIMARY KEY AUTOINCREMENT, doc_name TEXT NOT NULL, data BLOB NOT NULL);"
    "CREATE TABLE outbox (id TEXT PRIMARY KEY NOT NULL, seq INTEGER NOT NULL, doc_name TEXT NOT NULL,"
    " project_id TEXT NOT NULL, data BLOB NOT NULL, hlc TEXT NOT NULL, created_at INTEGER NOT NULL);"
    "CREATE INDEX outbox_seq ON outbox(seq);";
const char* UPDATE_SQL = "INSERT INTO updates (doc_name, data) VALUES (?, ?)";
// The number comes from the connection's latest insert, so this must run right after UPDATE_SQL on
// the same connection. Seven columns therefore take only six parameters.
const char* OUTBOX_SQL =
    "INSERT INTO outbox (id, seq, doc_name, project_id, data, hlc, created_at) "
    "VALUES (?, last_insert_rowid(), ?, ?, ?, ?, ?)";

// The values of one edit, made once and given to both sides so that they store the same data.
struct Edit {
  std::string outbox_id;
  std::vector<unsigned char> update;
  std::string hlc;
  long long now;
};

// Everything derives from `n`, so runs repeat exactly. The id is 32 hex digits and the closing
// NUL, hence 33 chars: n = 255 gives thirty zeros and "ff". Distinct numbers give distinct ids, as
// the outbox's primary key requires.
Edit make_edit(int n) {
  Edit edit;
  char id[33];
  std::snprintf(id, sizeof id, "%032x", n);
  edit.outbox_id = id;
  // The cast keeps the low byte: for n = 10 the first value is 310, stored as 54.
  for (std::size_t i = 0; i < UPDATE_BYTES; ++i) edit.update.push_back(static_cast<unsigned char>(n * 31 + i));
  edit.hlc = "0000000000000-" + std::to_string(n);
  edit.now = 1700000000000LL + n;
  return edit;
}

// The batch as the page's driver sends it.
nlohmann::json batch_of(const Edit& edit) {
  const nlohmann::json blob = {{"$b64", ombrail::base64_encode(edit.update.data(), edit.update.size())}};
  // The update stands first because the outbox row reads its rowid; swapping them would store
  // another insert's number.
  return nlohmann::json::array({
      {{"sql", UPDATE_SQL}, {"params", {"doc:abc", blob}}},
      {{"sql", OUTBOX_SQL}, {"params", {edit.outbox_id, "doc:abc", "project-1", blob, edit.hlc, edit.now}}},
  });
}

// SQLITE_DONE passes too, since that is how sqlite3_step reports a finished insert. A statement
// that returns a row would be taken for a failure.
void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// Compiles and finalizes the statement on every call, so the cost of preparing it is part of each
// raw edit. `bind` runs between the two, while the parameters can still be set.
void run_prepared(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db, sql);
  bind(statement);
  check(sqlite3_step(statement), db, sql);
  sqlite3_finalize(statement);
}

// The same two statements, compiled and bound the same way, without the service.
void raw_edit(sqlite3* db, const Edit& edit) {
  // IMMEDIATE takes the write lock at the start instead of at the first insert.
  exec(db, "BEGIN IMMEDIATE");
  run_prepared(db, UPDATE_SQL, [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 1, "doc:abc", -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, edit.update.data(), static_cast<int>(edit.update.size()), SQLITE_TRANSIENT);
  });
  run_prepared(db, OUTBOX_SQL, [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 1, edit.outbox_id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, "doc:abc", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, "project-1", -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 4, edit.update.data(), static_cast<int>(edit.update.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 5, edit.hlc.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 6, edit.now);
  });
  exec(db, "COMMIT");
}

}  // namespace

int main() {
  // As the program and the command host configure SQLite: both sides alike.
  ombrail::advise_sqlite_large_values();
  // An array, not a pointer to a literal, because mkdtemp changes the text in place.
  char pattern[] = "/tmp/ombrail-bench-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);

  ombrail::DatabaseRegistry registry(dir / "db");
  // The explicit array() keeps the single statement a list of one object; bare braces could be
  // read by the JSON library as something else.
  if (auto created = ombrail::execute_batch(registry, "bench", nlohmann::json::array({{{"sql", SCHEMA}}}));
      !created) {
    std::fprintf(stderr, "schema: %s\n", created.error().message.c_str());
    return 1;
  }

  sqlite3* raw = nullptr;
  check(sqlite3_open((dir / "raw.sqlite").c_str(), &raw), raw, "open");
  // synchronous and foreign_keys hold for this connection only, so they are set here before any
  // timed work.
  exec(raw, "PRAGMA journal_mode='WAL'; PRAGMA synchronous='NORMAL'; PRAGMA foreign_keys='ON'");
  exec(raw, SCHEMA);

  Clock::duration service_time{}, raw_time{};
  int edits = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    std::vector<Edit> batch_edits;
    std::vector<nlohmann::json> batches;
    // Edits and their JSON are built before either clock starts. Numbering goes on from `edits`,
    // so the second round begins at 4000 and repeats no id.
    for (int i = 0; i < EDITS_PER_ROUND; ++i) {
      batch_edits.push_back(make_edit(edits + i));
      batches.push_back(batch_of(batch_edits.back()));
    }
    // The two sides take turns within each round, so their tables grow in step and a slow spell of
    // the machine is less likely to weigh on one side alone.
    auto start = Clock::now();
    for (const auto& statements : batches) {
      auto counts = ombrail::execute_batch(registry, "bench", statements);
      if (!counts) {
        std::fprintf(stderr, "batch: %s\n", counts.error().message.c_str());
        return 1;
      }
    }
    service_time += Clock::now() - start;
    start = Clock::now();
    for (const auto& edit : batch_edits) raw_edit(raw, edit);
    raw_time += Clock::now() - start;
    // Advanced only after both sides have stored the round, since make_edit numbers from it.
    edits += EDITS_PER_ROUND;
  }
  sqlite3_close(raw);

  // `edits` is the total per side and is captured by reference: 20,000 edits in 0.5 s give 40,000
  // per second.
  const auto rate = [&](Clock::duration time) { return edits / std::chrono::duration<double>(time).count(); };
  const double service_rate = rate(service_time);
  const double raw_rate = rate(raw_time);
  std::printf("database: %d edits (update + outbox row, one transaction each)\n", edits);
  std::printf("  execute_batch   %10.0f edits/s\n", service_rate);
  std::printf("  raw SQLite      %10.0f edits/s\n", raw_rate);
  // The ratio is of rates, so higher is better: 32,000 against 40,000 edits/s gives 0.80.
  std::printf("  ratio           %10.2f (goal: at least 0.80)\n", service_rate / raw_rate);

  // The command host is built beside this program.
  bench_blob_values(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ombrail-command-host", dir);
  // `registry` is still alive here; Linux lets files be unlinked while they are open.
  std::filesystem::remove_all(dir);
  return 0;
}
