// Page calls that carry large values as bytes. A value of many megabytes in
// a call's JSON text costs base64 on both sides and a text four thirds its
// size through the web view; the page sends such a call as a frame of bytes
// instead, in a memory file through its channel module
// (web_process/page_channel.cpp).
//
// The frame is the call's JSON text (UTF-8, which never holds a zero byte),
// one zero byte, then the values' bytes one after another. In the text, each
// value sent this way stands where a blob's base64 would, as
// {"$b64": {"$bytes": [<start>, <length>]}}, counted from the first byte after
// the zero. The call read from it is the call the text channel would have
// read: every other check and refusal is the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/command_answer.h"
#include "commands/page_call.h"
#include "common/result.h"

namespace ombrail {

// The answer to such a call comes in the same form: the envelope's text, and
// when it holds blobs of ANSWER_BYTES_FROM or more, one zero byte and their
// bytes, each standing in the text as {"$b64": {"$bytes": [<start>, <length>]}}.
// A smaller blob stays base64 in the text.
inline constexpr std::size_t ANSWER_BYTES_FROM = 64 * 1024;

// No value SQLite keeps is longer than this (its default length limit is
// 10^9 bytes); a larger frame is refused before it is read.
inline constexpr std::size_t MAX_CALL_FRAME = std::size_t{1} << 30;

// The call, or the refusal text for a body that is not one (no zero byte, a
// text that is not a call, a marker outside the bytes).
Result<PageCall, std::string> read_call_frame(std::span<const std::uint8_t> frame);

// An answer frame in its parts, so a channel that can write them one after
// another never joins 50 MB into one more buffer: the text, then (when there
// are blobs) one zero byte and the blobs' bytes in order.
struct AnswerFrame {
  std::string text;
  std::vector<std::vector<unsigned char>> blobs;

  std::vector<std::span<const std::uint8_t>> pieces() const;
};

// The answer frame of a command's answer (its envelope as page_call.h's
// reply_envelope writes it).
AnswerFrame answer_frame(const CommandAnswer& answer);

}  // namespace ombrail
