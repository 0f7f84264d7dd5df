// The one owner of a GObject reference (the window's objects, the keyring's
// collections): the reference is dropped with its scope.
#pragma once

#include <glib-object.h>

#include <memory>

namespace ombrail {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace ombrail
