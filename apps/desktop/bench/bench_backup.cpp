// Times a backup of a database of about 200 MB through run_backup, against
// the sqlite3 tool's own VACUUM INTO of the same file, and prints both with
// their ratio. The database is generated here, in a temporary folder.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backups/run_backup.h"

namespace {

using Clock = std::chrono::steady_clock;

// The count is odd, so the median is one of the measured times: index 3 / 2 = 1 of the sorted
// three.
constexpr int ROUNDS = 3;
constexpr int TARGET_MEGABYTES = 160;  // of data; with page overhead the file comes to about 200 MB

// `sql` may hold several statements; they run in order up to the first failure, which prints
// SQLite's message and ends the program, so callers have nothing to check.
void run_sql(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "bench_backup: %s\n", message ? message : "sqlite failure");
    std::exit(1);
  }
}

// Documents and their updates, shaped like the program's own database:
// an indexed table of blobs and a table of texts, in WAL mode.
void generate(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
  run_sql(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
              "CREATE TABLE docs(id INTEGER PRIMARY KEY, title TEXT, body TEXT);"
              "CREATE TABLE updates(doc_id INTEGER, seq INTEGER, data BLOB, PRIMARY KEY(doc_id, seq));");
  // Each table gets half the target, 83,886,080 bytes: 55,924 updates of 1,500 bytes and, below,
  // 69,905 docs of 1,200 characters, which is what hex() makes of 600 random bytes.
  const int updates = TARGET_MEGABYTES * 1024 * 1024 / 2 / 1500;
  const int docs = TARGET_MEGABYTES * 1024 * 1024 / 2 / 1200;
  // `seq` takes the running number i, so the key (doc_id, seq) stays unique although doc_id is
  // random. The checkpoint has to follow COMMIT: it moves the WAL's pages into the main file,
  // whose size main() then reads.
  run_sql(db, "BEGIN;"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(docs) +
              ") INSERT INTO docs(title, body) SELECT 'chapitre ' || i, hex(randomblob(600)) FROM n;"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(updates) +
              ") INSERT INTO updates SELECT abs(random()) % 5000, i, randomblob(1500) FROM n;"
              "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
  sqlite3_close(db);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order is kept; `values` must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ombrail-bench-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's, hence the writable string.
  const std::filesystem::path root = ::mkdtemp(pattern.data());
  const auto databases = root / "db";
  const auto backups = root / "sauvegardes";
  const auto tool_copies = root / "copies";
  for (const auto& folder : {databases, backups, tool_copies}) std::filesystem::create_directories(folder);
  const auto database = databases / "bench.sqlite";
  const auto config = root / "backup.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // first backup.
  std::ofstream(config) << "{\"folder\": \"" << backups.string() << "\", \"everyHours\": 24, \"keep\": 100}";

  generate(database);
  const double size_mb = static_cast<double>(std::filesystem::file_size(database)) / (1024 * 1024);
  ombrail::DatabaseRegistry registry(databases);

  std::vector<double> ours;
  std::vector<double> tool;
  for (int round = 0; round < ROUNDS; ++round) {
    const auto start = Clock::now();
    // The time handed over is a fixed number plus the round, so it differs from round to round.
    // The clock stops before the result is checked.
    auto entry = ombrail::run_backup_at(registry, config, "bench", 1'700'000'000 + round);
    ours.push_back(seconds_since(start));
    if (!entry) {
      std::fprintf(stderr, "bench_backup: %s\n", entry.error().message.c_str());
      return 1;
    }
    std::filesystem::remove(entry->path);

    // VACUUM INTO refuses a target that already has content, so each round writes a new name.
    const auto target = tool_copies / ("copie-" + std::to_string(round) + ".sqlite");
    const std::string command =
        "sqlite3 '" + database.string() + "' \"VACUUM INTO '" + target.string() + "'\"";
    // The tool's figure includes starting a shell and the sqlite3 process.
    const auto tool_start = Clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "bench_backup: the sqlite3 tool failed\n");
      return 1;
    }
    tool.push_back(seconds_since(tool_start));
    std::filesystem::remove(target);
  }

  const double ours_s = median(ours);
  const double tool_s = median(tool);
  std::printf("bench_backup: database %.1f MB, median of %d rounds\n", size_mb, ROUNDS);
  std::printf("  run_backup            %.3f s\n", ours_s);
  std::printf("  sqlite3 VACUUM INTO   %.3f s\n", tool_s);
  // The ratio is of times, so lower is better: 1.10 s against 1.00 s gives 1.1.
  std::printf("  ratio                 %.3f (goal: at most 1.1)\n", ours_s / tool_s);
  std::filesystem::remove_all(root);
  return 0;
}
