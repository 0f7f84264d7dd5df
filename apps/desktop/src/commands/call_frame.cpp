#include "commands/call_frame.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/call_blobs.h"
#include "database/base64.h"

namespace ombrail {

namespace {

constexpr std::string_view BYTES_OUTSIDE = "invalid call: a value's bytes lie outside the call";

// The [start, length] of a marker {"$bytes": [start, length]}, or nothing.
std::optional<std::pair<std::uint64_t, std::uint64_t>> marker_range(const nlohmann::json& value) {
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  auto range = value.find("$bytes");
  if (range == value.end() || !range->is_array() || range->size() != 2) return std::nullopt;
  const auto& start = (*range)[0];
  const auto& length = (*range)[1];
  if (!start.is_number_unsigned() || !length.is_number_unsigned()) return std::nullopt;
  return std::pair{start.get<std::uint64_t>(), length.get<std::uint64_t>()};
}

// Puts each marked value's bytes in place of its marker; a marker that points
// outside the bytes refuses the whole call. The parser has already refused
// anything nested deeper than MAX_CALL_DEPTH, so the walk's depth is bounded.
bool place_bytes(nlohmann::json& value, std::span<const std::uint8_t> bytes) {
  if (value.is_array()) {
    return std::all_of(value.begin(), value.end(), [&](nlohmann::json& item) { return place_bytes(item, bytes); });
  }
  if (!value.is_object()) return true;
  if (value.size() == 1) {
    auto blob = value.find("$b64");
    if (blob != value.end()) {
      if (auto range = marker_range(*blob)) {
        const auto [start, length] = *range;
        if (start > bytes.size() || length > bytes.size() - start) return false;
        const auto* first = bytes.data() + start;
        *blob = nlohmann::json::binary(std::vector<std::uint8_t>(first, first + length));
        return true;
      }
    }
  }
  for (auto& [key, member] : value.items()) {
    if (!place_bytes(member, bytes)) return false;
  }
  return true;
}

}  // namespace

Result<PageCall, std::string> read_call_frame(std::span<const std::uint8_t> frame) {
  const auto end_of_text = std::find(frame.begin(), frame.end(), std::uint8_t{0});
  const auto text_size = static_cast<std::size_t>(end_of_text - frame.begin());
  const std::string_view text(reinterpret_cast<const char*>(frame.data()), text_size);
  auto call = read_page_call(text);
  if (!call) return call;
  if (end_of_text == frame.end()) return call;
  if (!place_bytes(call->args, frame.subspan(text_size + 1))) return unexpected(std::string(BYTES_OUTSIDE));
  return call;
}

AnswerFrame answer_frame(const CommandAnswer& answer) {
  // Base64 of ANSWER_BYTES_FROM bytes or more is at least this long.
  constexpr std::size_t LONG_TEXT = 4 * ((ANSWER_BYTES_FROM + 2) / 3);
  // The envelope's opening and close hold no blob: only the value is scanned.
  const std::string_view text(answer.json);
  AnswerFrame frame;
  frame.text = envelope_opening(answer);
  std::size_t placed = 0;  // bytes the markers so far stand for
  std::size_t copied = 0;  // text[0, copied) is already in the frame's text
  scan_base64_strings(text, [&](const Base64String& found) {
    const std::size_t size = found.close - found.open - 1;
    if (size < LONG_TEXT) return;
    auto decoded = base64_decode(text.substr(found.open + 1, size));
    if (!decoded) return;
    frame.text.append(text.substr(copied, found.open - copied));
    frame.text.append(R"({"$bytes":[)").append(std::to_string(placed)).push_back(',');
    frame.text.append(std::to_string(decoded->size())).append("]}");
    placed += decoded->size();
    frame.blobs.push_back(std::move(*decoded));
    copied = found.close + 1;
  });
  frame.text.append(text.substr(copied)).push_back('}');
  return frame;
}

std::vector<std::span<const std::uint8_t>> AnswerFrame::pieces() const {
  static constexpr std::uint8_t ZERO = 0;
  std::vector<std::span<const std::uint8_t>> all{{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}};
  if (blobs.empty()) return all;
  all.emplace_back(&ZERO, 1);
  for (const auto& blob : blobs) all.emplace_back(blob.data(), blob.size());
  return all;
}

}  // namespace ombrail
