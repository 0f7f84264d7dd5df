/*
 * Both overloads hand the value to the JSON library's own dump; the ordered one keeps members in
 * insertion order.
 */
#include "common/json_text.h"

namespace ombrail {

std::string write_json(const nlohmann::json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string write_json(const nlohmann::ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace ombrail
