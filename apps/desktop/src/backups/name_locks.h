// One mutex per name, made on first use and kept for the life of the
// process (there are few database names). It keeps apart two operations on
// the same database that would otherwise share a file name.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace ombrail {

class NameLocks {
 public:
  std::unique_lock<std::mutex> lock(std::string_view name) {
    std::mutex* mutex = nullptr;
    {
      std::lock_guard guard(map_mutex_);
      mutex = &mutexes_[std::string(name)];  // std::map never moves its values
    }
    return std::unique_lock(*mutex);
  }

 private:
  std::mutex map_mutex_;
  std::map<std::string, std::mutex> mutexes_;
};

}  // namespace ombrail
