// Small helpers for the backup tests: files, SQLite databases shaped like
// the program's, settings files and a time zone for the length of a test.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backups/backup_validation.h"

namespace ombrail::testing {

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs SQL on a database file, creating it when missing.
inline void run_sql(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open failed");
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("sql failed: " + text);
}

// A single text answer of a query, or nothing.
inline std::optional<std::string> query_text(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::optional<std::string> answer;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return answer;
}

// A database with the program's thirteen tables (less `missing`) at `version`.
inline void create_account_database(const std::filesystem::path& path, int version = 1,
                                    std::string_view missing = {}) {
  std::string sql = "PRAGMA journal_mode=WAL;";
  for (auto table : REQUIRED_TABLES) {
    if (table != missing) sql += "CREATE TABLE " + std::string(table) + "(id INTEGER PRIMARY KEY, body TEXT);";
  }
  sql += "INSERT INTO docs(body) VALUES ('chapitre un');";
  sql += "PRAGMA user_version=" + std::to_string(version) + ";";
  run_sql(path, sql);
}

inline void write_settings(const std::filesystem::path& config_path, const std::string& folder, int keep = 10) {
  std::filesystem::create_directories(config_path.parent_path());
  write_file(config_path,
             "{\"folder\": \"" + folder + "\", \"everyHours\": 24, \"keep\": " + std::to_string(keep) + "}");
}

// The instant of a UTC date and time.
inline time_t utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm fields {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return timegm(&fields);
}

// The machine's time zone, as a POSIX TZ string, for one test.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = ::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) ::setenv("TZ", previous_->c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace ombrail::testing
