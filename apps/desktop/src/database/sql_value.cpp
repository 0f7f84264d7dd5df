#include "database/sql_value.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "database/base64.h"
#include "common/utf8.h"

namespace ombrail {

namespace {

Unexpected<CommandError> refuse(std::string_view message) { return fail(codes::invalid_params, message); }

// nlohmann keeps the members of an object in a map, so a repeated member
// arrives once, holding its last value; that is also how the page's own
// serializer would have read it, and no rule here needs the duplicates.
CommandResult<SqlValue> object_to_blob(const nlohmann::json& object) {
  constexpr std::string_view WRONG_OBJECT = "objet non pris en charge (attendu : { \"$b64\": \u2026 })";
  if (object.size() != 1) return refuse(WRONG_OBJECT);
  const auto member = object.find("$b64");
  // Already decoded while the call was read (see cut_blobs).
  if (member != object.end() && member->is_binary()) return SqlValue(Blob{member->get_binary()});
  if (member == object.end() || !member->is_string()) return refuse(WRONG_OBJECT);
  auto bytes = base64_decode(member->get_ref<const std::string&>());
  if (!bytes) return refuse("BLOB : base64 invalide");
  return SqlValue(Blob{std::move(*bytes)});
}

}  // namespace

CommandResult<SqlValue> json_to_sql_value(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return SqlValue();
    case Type::boolean:
      return refuse("booléen non pris en charge");
    case Type::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return refuse("entier hors des bornes de SQLite");
      }
      return SqlValue(static_cast<std::int64_t>(number));
    }
    case Type::number_integer: {
      const auto number = value.get<std::int64_t>();
      // The parser's form of the token -0 (see the header): a REAL negative zero.
      if (number == 0) return SqlValue(-0.0);
      return SqlValue(number);
    }
    case Type::number_float: {
      // nlohmann's parser refuses a token such as 1e400 already; a value
      // built in code can still hold an infinity or a NaN.
      const double number = value.get<double>();
      if (!std::isfinite(number)) return refuse("nombre invalide");
      return SqlValue(number);
    }
    case Type::string:
      return SqlValue(value.get<std::string>());
    case Type::array:
      return refuse("tableau non pris en charge");
    case Type::object:
      return object_to_blob(value);
    default:
      return refuse("objet non pris en charge (attendu : { \"$b64\": \u2026 })");
  }
}

namespace {

CommandResult<std::vector<SqlValue>> read_params(const nlohmann::json* value) {
  std::vector<SqlValue> params;
  if (value == nullptr || value->is_null()) return params;
  if (!value->is_array()) return refuse("params doit être un tableau");
  params.reserve(value->size());
  for (const auto& element : *value) {
    auto read = json_to_sql_value(element);
    if (!read) return fail(std::move(read).error());
    params.push_back(std::move(*read));
  }
  return params;
}

}  // namespace

CommandResult<std::vector<SqlValue>> json_params(const std::optional<nlohmann::json>& value) {
  return read_params(value ? &*value : nullptr);
}

CommandResult<SqlStatement> parse_batch_entry(const nlohmann::json& entry) {
  if (!entry.is_object()) return refuse("chaque instruction doit avoir un sql");
  const auto sql = entry.find("sql");
  if (sql == entry.end() || !sql->is_string()) return refuse("chaque instruction doit avoir un sql");
  SqlStatement statement{sql->get<std::string>(), {}};
  const auto params = entry.find("params");
  auto values = read_params(params == entry.end() ? nullptr : &*params);
  if (!values) return fail(std::move(values).error());
  statement.params = std::move(*values);
  return statement;
}

CommandResult<std::vector<SqlStatement>> parse_batch_statements(const nlohmann::json& statements) {
  if (!statements.is_array()) return refuse("statements doit être un tableau");
  std::vector<SqlStatement> entries;
  entries.reserve(statements.size());
  for (const auto& element : statements) {
    auto entry = parse_batch_entry(element);
    if (!entry) return fail(std::move(entry).error());
    entries.push_back(std::move(*entry));
  }
  return entries;
}

nlohmann::json sql_value_to_json(const SqlValue& value) {
  struct Writer {
    nlohmann::json operator()(std::monostate) const { return nullptr; }
    nlohmann::json operator()(std::int64_t number) const { return number; }
    nlohmann::json operator()(double number) const {
      if (!std::isfinite(number)) return nullptr;
      return number;
    }
    nlohmann::json operator()(const std::string& text) const { return replace_invalid_utf8(text); }
    nlohmann::json operator()(const Blob& blob) const {
      return nlohmann::json{{"$b64", base64_encode(blob.bytes.data(), blob.bytes.size())}};
    }
  };
  return std::visit(Writer{}, value);
}

void append_blob_json(std::string& out, const unsigned char* bytes, std::size_t size) {
  // Base64 needs no escaping in a JSON string.
  constexpr std::string_view OPENING = R"({"$b64":")";
  // Room for the closing too: growing a text of many megabytes again
  // would copy it whole.
  out.reserve(out.size() + OPENING.size() + (size + 2) / 3 * 4 + 64);
  out += OPENING;
  base64_append(out, bytes, size);
  out += R"("})";
}

namespace {

// Valid UTF-8 as a JSON string: runs that need no escape are copied whole,
// with the escapes the JSON library writes (its short forms, else \u00XX).
void append_escaped(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        constexpr char HEX[] = "0123456789abcdef";
        out += "\\u00";
        out += HEX[c >> 4];
        out += HEX[c & 0x0F];
      }
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

}  // namespace

void append_text_json(std::string& out, std::string_view text) {
  // A large text read for the page (an outbox page, an index piece) is
  // written once, in place: a JSON value built for it copied it several
  // times and cost more than the query itself.
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, replace_invalid_utf8(text));
  }
}

void append_sql_value_json(std::string& out, const SqlValue& value) {
  if (const auto* blob = std::get_if<Blob>(&value)) {
    append_blob_json(out, blob->bytes.data(), blob->bytes.size());
    return;
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    append_text_json(out, *text);
    return;
  }
  out += sql_value_to_json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ombrail
