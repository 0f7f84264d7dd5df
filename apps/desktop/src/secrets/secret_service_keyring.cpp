// The keyring layer over the desktop's Secret Service (libsecret). Each key is
// one item of the default collection, found by the attributes "service" and
// "account". The layer never prompts: a collection that is locked or missing
// is reported as an unavailable store instead of opening a dialog from a
// worker thread, and nothing is ever written anywhere else.
#include <memory>

#include <libsecret/secret.h>

#include "common/gobject_ptr.h"
#include "common/utf8.h"
#include "secrets/keyring.h"
#include "secrets/secret_store.h"

namespace ombrail {

namespace {

const SecretSchema* item_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = SECRET_SERVICE.data();
    // Items are matched by their attributes alone, so an item written by
    // another tool under the same service and account is the same secret.
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes entry_attributes(const KeyringEntry& entry) {
  return Attributes(secret_attributes_build(item_schema(), "service", entry.service.c_str(), "account",
                                            entry.user_name.c_str(), nullptr));
}

using Collection = GObjectPtr<SecretCollection>;

struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

KeyringFailure failure(KeyringFailureKind kind, std::string detail) { return KeyringFailure{kind, std::move(detail)}; }

bool means_unreachable(const GError* error) {
  if (error->domain == SECRET_ERROR) return error->code == SECRET_ERROR_IS_LOCKED || error->code == SECRET_ERROR_NO_SUCH_OBJECT;
  if (error->domain == G_IO_ERROR) return true;  // the bus connection itself failed or was closed
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_UNKNOWN_METHOD:
      case G_DBUS_ERROR_UNKNOWN_INTERFACE:
      case G_DBUS_ERROR_UNKNOWN_PROPERTY:
      case G_DBUS_ERROR_INVALID_ARGS:
      case G_DBUS_ERROR_INVALID_SIGNATURE:
      case G_DBUS_ERROR_NOT_SUPPORTED:
      case G_DBUS_ERROR_FAILED:
        return false;  // the keyring is there but answered with an error
      default:
        return true;  // no bus, no service on it, no reply, or access refused
    }
  }
  return false;
}

KeyringFailure classify(const GError* error) {
  std::string detail = std::string(g_quark_to_string(error->domain)) + " " + std::to_string(error->code) + ": " +
                       (error->message ? error->message : "");
  return failure(means_unreachable(error) ? KeyringFailureKind::StoreUnavailable : KeyringFailureKind::PlatformFailure,
                 std::move(detail));
}

// The unlocked default collection, where the program's items live.
KeyringResult<Collection> open_default_collection() {
  g_autoptr(GError) error = nullptr;
  g_autoptr(SecretService) service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) return unexpected(failure(KeyringFailureKind::StoreUnavailable, error ? error->message : ""));
  Collection collection(
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  if (collection == nullptr) {
    if (error != nullptr) return unexpected(classify(error));
    return unexpected(failure(KeyringFailureKind::StoreUnavailable, "no default collection"));
  }
  if (secret_collection_get_locked(collection.get())) {
    return unexpected(failure(KeyringFailureKind::StoreUnavailable, "default collection locked"));
  }
  return collection;
}

KeyringResult<ItemList> find_items(SecretCollection* collection, const KeyringEntry& entry, bool with_secrets) {
  auto attributes = entry_attributes(entry);
  g_autoptr(GError) error = nullptr;
  int flags = SECRET_SEARCH_ALL | (with_secrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
  GList* items = secret_collection_search_sync(collection, item_schema(), attributes.get(),
                                               static_cast<SecretSearchFlags>(flags), nullptr, &error);
  if (error != nullptr) return unexpected(classify(error));
  return ItemList(items);
}

}  // namespace

KeyringResult<std::string> keyring_read(const KeyringEntry& entry) {
  if (auto checked = check_entry(entry); !checked) return unexpected(std::move(checked).error());
  auto collection = open_default_collection();
  if (!collection) return unexpected(std::move(collection).error());

  auto items = find_items(collection->get(), entry, true);
  if (!items) return unexpected(std::move(items).error());
  GList* list = items->get();
  if (list == nullptr) return unexpected(failure(KeyringFailureKind::MissingEntry, ""));
  if (list->next != nullptr) return unexpected(failure(KeyringFailureKind::Ambiguous, "several items"));

  auto* item = static_cast<SecretItem*>(list->data);
  if (secret_item_get_locked(item)) return unexpected(failure(KeyringFailureKind::StoreUnavailable, "item locked"));
  g_autoptr(SecretValue) value = secret_item_get_secret(item);
  if (value == nullptr) return unexpected(failure(KeyringFailureKind::StoreUnavailable, "secret not loaded"));

  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string text(bytes, length);
  if (!is_valid_utf8(text)) {
    wipe(text);
    return unexpected(failure(KeyringFailureKind::UnreadableValue, ""));
  }
  return text;
}

KeyringResult<> keyring_write(const KeyringEntry& entry, std::string_view value) {
  if (auto checked = check_entry(entry); !checked) return checked;
  if (utf16_byte_length(value) > MAX_STORED_VALUE_BYTES) {
    return unexpected(failure(KeyringFailureKind::TooLong, "value"));
  }
  auto collection = open_default_collection();
  if (!collection) return unexpected(std::move(collection).error());

  // The value is copied into the library's non-pageable memory, which it
  // clears when the last reference goes.
  g_autoptr(SecretValue) secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");

  // An item already answering the key gets the new value in place, whoever
  // wrote it; further copies go, so that one item is left.
  auto items = find_items(collection->get(), entry, false);
  if (!items) return unexpected(std::move(items).error());
  if (GList* list = items->get(); list != nullptr) {
    g_autoptr(GError) error = nullptr;
    auto* item = static_cast<SecretItem*>(list->data);
    if (secret_item_get_locked(item)) return unexpected(failure(KeyringFailureKind::StoreUnavailable, "item locked"));
    if (!secret_item_set_secret_sync(item, secret, nullptr, &error)) return unexpected(classify(error));
    for (GList* node = list->next; node != nullptr; node = node->next) {
      if (!secret_item_delete_sync(static_cast<SecretItem*>(node->data), nullptr, &error)) {
        return unexpected(classify(error));
      }
    }
    return {};
  }

  auto attributes = entry_attributes(entry);
  g_autoptr(GError) error = nullptr;
  g_autoptr(SecretItem) item = secret_item_create_sync(collection->get(), item_schema(), attributes.get(),
                                                       entry.target_name.c_str(), secret, SECRET_ITEM_CREATE_REPLACE,
                                                       nullptr, &error);
  if (item == nullptr) return unexpected(error ? classify(error) : failure(KeyringFailureKind::PlatformFailure, ""));
  return {};
}

KeyringResult<> keyring_delete(const KeyringEntry& entry) {
  if (auto checked = check_entry(entry); !checked) return checked;
  auto collection = open_default_collection();
  if (!collection) return unexpected(std::move(collection).error());

  auto items = find_items(collection->get(), entry, false);
  if (!items) return unexpected(std::move(items).error());
  if (items->get() == nullptr) return unexpected(failure(KeyringFailureKind::MissingEntry, ""));
  // Every item answering the entry goes, so that no older copy stays behind.
  for (GList* node = items->get(); node != nullptr; node = node->next) {
    g_autoptr(GError) error = nullptr;
    if (!secret_item_delete_sync(static_cast<SecretItem*>(node->data), nullptr, &error)) {
      return unexpected(classify(error));
    }
  }
  return {};
}

}  // namespace ombrail
