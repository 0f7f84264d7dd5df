// What the program and the module in its page's web process
// (web_process/page_channel.cpp) call the messages between them.
#pragma once

namespace ombrail {

// A call frame in a sealed memory file, from the page.
inline constexpr const char* PAGE_CALL = "ombrail-call";
// Its answer frame in a memory file; any other answer's parameter is the text
// of why the call failed.
inline constexpr const char* PAGE_ANSWER = "ombrail-answer";
inline constexpr const char* PAGE_CALL_FAILED = "ombrail-call-failed";
// The page's function that sends a frame.
inline constexpr const char* PAGE_FRAME_FUNCTION = "__OMBRAIL_FRAME__";

}  // namespace ombrail
