// Handles the page holds on native objects that outlive one call (a menu
// being built, an update found by a check): a number per object, released by
// "plugin:resources|close". Used on the main thread only.
#pragma once

#include <map>
#include <memory>

#include "lib/bridge.h"

namespace ombrail {

class ResourceTable {
 public:
  template <typename T>
  long long add(std::shared_ptr<T> value) {
    long long rid = next_++;
    entries_[rid] = {kind_of<T>(), std::move(value)};
    return rid;
  }

  // Null when the handle is unknown, released, or of another kind.
  template <typename T>
  std::shared_ptr<T> get(long long rid) const {
    auto it = entries_.find(rid);
    if (it == entries_.end() || it->second.kind != kind_of<T>()) return nullptr;
    return std::static_pointer_cast<T>(it->second.value);
  }

  // False when there was no such handle.
  bool close(long long rid) { return entries_.erase(rid) > 0; }

 private:
  struct Entry {
    const void* kind;
    std::shared_ptr<void> value;
  };
  template <typename T>
  static const void* kind_of() {
    static const char tag = 0;
    return &tag;
  }

  std::map<long long, Entry> entries_;
  long long next_ = 1;
};

// The handle argument `rid` of a facility command, or the refusal to send.
Result<long long, std::string> rid_argument(const nlohmann::json& args, std::string_view command);

// "plugin:resources|close" {rid}: releases the page's handle; the object
// lives on while something else still holds it (the menu bar shown).
void add_resources_facility(Bridge& bridge, ResourceTable& resources);

}  // namespace ombrail
