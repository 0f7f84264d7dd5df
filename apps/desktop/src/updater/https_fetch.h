// Downloads over https only (libcurl): the address and every redirect must be
// https, the server's certificate is checked, and a body larger than the
// given bound is cut off as a failure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace ombrail {

struct FetchOptions {
  std::size_t max_bytes;
  // Certificates trusted instead of the system's; empty: the system's.
  std::string ca_file;
  std::string user_agent;
};

struct FetchObserver {
  // Once, before the first chunk: the announced length, when there is one.
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  // Each chunk as it arrives.
  std::function<void(std::size_t chunk_length)> chunk;
  // Asked while the transfer runs; true ends it as a failure.
  std::function<bool()> cancelled;
};

// The body of a successful answer (2xx), or why there is none.
Result<std::vector<std::uint8_t>, std::string> https_get(std::string_view url, const FetchOptions& options,
                                                         const FetchObserver& observer = {});

}  // namespace ombrail
