// SQL values on the command wire. The page sends parameter values as JSON
// (`WireValue`) and receives column values as JSON; this is the one place
// where the two forms meet SQLite's five storage classes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "error/command_error.h"

namespace ombrail {

// A BLOB is its own type so that a zero-length BLOB never reads as TEXT or NULL.
struct Blob {
  std::vector<unsigned char> bytes;
  bool operator==(const Blob&) const = default;
};

// NULL, INTEGER, REAL, TEXT, BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// One entry of a batch: its SQL text exactly as sent, and its values by position.
struct SqlStatement {
  std::string sql;
  std::vector<SqlValue> params;
};

// Reads one parameter value; every refusal is "invalid_params".
//
// The values must come from nlohmann's parser (not built in code): its number
// kinds carry the token's form. A token without a minus sign that fits in 64
// bits unsigned is `number_unsigned`; a negative one that fits in 64 bits
// signed is `number_integer`; anything else is `number_float`. The one token
// the parser does not keep apart is -0, which it hands over as the signed
// integer 0 (a plain 0 is always unsigned), so a signed zero here is read as
// the REAL negative zero that the token stands for.
CommandResult<SqlValue> json_to_sql_value(const nlohmann::json& value);

// Absent or null gives no values; an array gives its values in order.
CommandResult<std::vector<SqlValue>> json_params(const std::optional<nlohmann::json>& value);

// One element of db_batch's `statements`: an object with a string `sql` and optional `params`.
CommandResult<SqlStatement> parse_batch_entry(const nlohmann::json& entry);

// The whole `statements` argument: an array, read entry by entry; the first refusal wins.
CommandResult<std::vector<SqlStatement>> parse_batch_statements(const nlohmann::json& statements);

// The column value as the page reads it: non-finite REAL as null, TEXT with
// ill-formed UTF-8 replaced, BLOB as {"$b64": "<padded base64>"}.
nlohmann::json sql_value_to_json(const SqlValue& value);

// The same, appended to `out` as compact JSON text; a BLOB's base64 is
// written straight into the text, with no JSON value built for it.
void append_sql_value_json(std::string& out, const SqlValue& value);

// A TEXT value's form (ill-formed UTF-8 replaced), appended from bytes held elsewhere.
void append_text_json(std::string& out, std::string_view text);

// A BLOB's form, {"$b64": "<padded base64>"}, appended from bytes held elsewhere.
void append_blob_json(std::string& out, const unsigned char* bytes, std::size_t size);

}  // namespace ombrail
