// A registry over a fresh databases folder, and short ways to run the
// commands' bodies with arguments written as JSON text.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "database/batch.h"
#include "database/database_registry.h"
#include "database/query.h"
#include "temp_dir.h"

namespace ombrail::testing {

class DatabaseTest : public ::testing::Test {
 public:
  TempDir dir;
  DatabaseRegistry registry{dir / "db"};

  // The answer of db_select as its JSON text, or "<code>: <message>".
  std::string select(const std::string& sql, const std::string& params = "null", const std::string& name = "main") {
    auto rows = select_rows_json(registry, name, sql, nlohmann::json::parse(params));
    if (!rows) return std::string(rows.error().code) + ": " + rows.error().message;
    return *rows;
  }

  // The answer of db_batch as its JSON text, or "<code>: <message>".
  std::string batch(const std::string& statements, const std::string& name = "main") {
    auto counts = execute_batch(registry, name, nlohmann::json::parse(statements));
    if (!counts) return std::string(counts.error().code) + ": " + counts.error().message;
    return nlohmann::json(*counts).dump();
  }

  // One unparameterised entry per text.
  std::string run(std::initializer_list<std::string> sql, const std::string& name = "main") {
    auto statements = nlohmann::json::array();
    for (const auto& text : sql) statements.push_back({{"sql", text}, {"params", nlohmann::json::array()}});
    return batch(statements.dump(), name);
  }
};

}  // namespace ombrail::testing
