// What the dialogs' page script asks for: {"kind": "alert" | "confirm", "message": "…"}.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace ombrail {

struct PageDialogRequest {
  enum class Kind { Alert, Confirm };
  Kind kind;
  std::string message;
};

Result<PageDialogRequest, std::string> parse_page_dialog(std::string_view json_text);

}  // namespace ombrail
