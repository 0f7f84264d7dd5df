#include "backups/json_text.h"

#include <nlohmann/json.hpp>

namespace ombrail {

void append_json_string(std::string& out, std::string_view text) {
  // The texts written here are checked UTF-8 (folder settings and listed
  // names); replacing keeps the writer from ever throwing all the same.
  out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ombrail
