/*
 * Turns the manifest's JSON text into the release for one platform, and decides whether a release
 * is newer than a given version. Parsing stops with an error text at the first required item that
 * is absent or unfit, while notes and date may be lacking.
 */
#include "updater/update_manifest.h"

#include <cctype>

#include <nlohmann/json.hpp>

namespace ombrail {

namespace {

std::optional<std::string> optional_text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  // A value of another type counts as absent; without the type test, get would throw on a number,
  // for instance.
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

bool is_https_address(std::string_view address) {
  constexpr std::string_view scheme = "https://";
  if (address.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
  }
  char first = address[scheme.size()];
  if (first == '/' || first == '?' || first == '#') return false;
  for (char c : address) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return false;
  }
  return true;
}

Result<UpdateRelease, std::string> parse_update_manifest(std::string_view json_text, std::string_view target) {
  // With exceptions off, malformed text gives a discarded value instead of a throw.
  auto manifest = nlohmann::json::parse(json_text, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return unexpected(std::string("l'annonce n'est pas un objet JSON"));
  UpdateRelease release;
  auto version = optional_text(manifest, "version");
  if (!version || !parse_version(*version)) return unexpected(std::string("l'annonce n'a pas de version valide"));
  release.version = *version;
  release.notes = optional_text(manifest, "notes");
  release.date = optional_text(manifest, "pub_date");
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return unexpected(std::string("l'annonce ne cite aucune plateforme"));
  auto platform = platforms->find(std::string(target));
  if (platform == platforms->end() || !platform->is_object()) {
    return unexpected("l'annonce n'a pas de paquet pour " + std::string(target));
  }
  auto url = optional_text(*platform, "url");
  auto signature = optional_text(*platform, "signature");
  if (!url || !signature) return unexpected(std::string("le paquet de l'annonce n'a pas d'adresse ou de signature"));
  if (!is_https_address(*url)) return unexpected("l'adresse du paquet n'est pas en https : " + *url);
  release.url = *url;
  release.signature = *signature;
  return release;
}

bool is_newer_release(const UpdateRelease& release, std::string_view current_version) {
  auto offered = parse_version(release.version);
  auto running = parse_version(current_version);
  // Equal versions compare as 0 and are not newer; 1.2.0+b is thus no update for 1.2.0+a.
  return offered && running && compare_versions(*offered, *running) > 0;
}

}  // namespace ombrail
