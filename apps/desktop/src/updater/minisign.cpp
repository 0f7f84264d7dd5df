/*
 * Decodes minisign key and signature files into fixed-size arrays and checks a package against
 * them with libsodium. Both parsers unwrap two layers: the outer base64 gives a small text, and
 * the key or signature line inside it is base64 again. Exact lengths are checked before anything
 * is copied, so verification works on complete arrays. It goes from the key id to the signature
 * over the package, and last to the global signature over the trusted comment.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "database/base64.h"

namespace ombrail {

namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

// The lines of a small text file; a final line break is optional, a carriage
// return before a line break is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them. An empty line in the middle
  // is kept and counts towards the line totals the parsers require.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

Result<std::string, std::string> decode_text(std::string_view base64, const char* what) {
  auto bytes = base64_decode(base64);
  if (!bytes) return unexpected(std::string(what) + " n'est pas en base64");
  return std::string(bytes->begin(), bytes->end());
}

template <size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::vector<unsigned char>& bytes, size_t offset) {
  // Needs at least offset + N bytes in `bytes`; the parsers ensure this by testing the exact size
  // first.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
}

bool sodium_ready() {
  // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure. The static
  // runs it once and keeps the outcome, even a failure, for the life of the process.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Result<MinisignKey, std::string> parse_minisign_key(std::string_view base64_key_file) {
  if (base64_key_file.empty()) return unexpected(std::string("aucune clé publique n'est intégrée au programme"));
  auto text = decode_text(base64_key_file, "la clé publique");
  if (!text) return unexpected(std::move(text).error());
  auto lines = lines_of(*text);
  if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED_PREFIX)) {
    return unexpected(std::string("la clé publique n'est pas un fichier de clé minisign"));
  }
  auto raw = base64_decode(lines[1]);
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42, hence the offsets 2 and 10 below.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return unexpected(std::string("la clé publique n'est pas une clé Ed25519"));
  }
  MinisignKey key;
  copy_into(key.key_id, *raw, 2);
  copy_into(key.public_key, *raw, 10);
  return key;
}

Result<MinisignSignature, std::string> parse_minisign_signature(std::string_view base64_signature_file) {
  auto text = decode_text(base64_signature_file, "la signature");
  if (!text) return unexpected(std::move(text).error());
  auto lines = lines_of(*text);
  if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) || !lines[2].starts_with(TRUSTED_PREFIX)) {
    return unexpected(std::string("la signature n'est pas un fichier de signature minisign"));
  }
  auto raw = base64_decode(lines[1]);
  // Same layout as the key, with a 64-byte signature: 2 + 8 + 64 = 74.
  if (!raw || raw->size() != 74 || (*raw)[0] != 'E' || ((*raw)[1] != 'D' && (*raw)[1] != 'd')) {
    return unexpected(std::string("algorithme de signature inconnu"));
  }
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != 64) return unexpected(std::string("signature globale illisible"));
  MinisignSignature signature;
  signature.prehashed = (*raw)[1] == 'D';
  copy_into(signature.key_id, *raw, 2);
  copy_into(signature.signature, *raw, 10);
  // The prefix is dropped because the global signature is checked over the comment without it.
  signature.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
  copy_into(signature.global_signature, *global, 0);
  return signature;
}

Result<void, std::string> verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                                          std::span<const std::uint8_t> bytes) {
  if (!sodium_ready()) return unexpected(std::string("la bibliothèque de cryptographie n'a pas démarré"));
  // Gives a clearer error than a failed signature would. Equal ids prove nothing by themselves;
  // the checks below decide.
  if (signature.key_id != key.key_id) return unexpected(std::string("paquet signé par une autre clé"));
  int verified;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    // An unkeyed hash at its full 64 bytes: the digest's length is part of what was signed, so a
    // shorter output would never verify.
    crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                           key.public_key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), bytes.data(), bytes.size(),
                                           key.public_key.data());
  }
  if (verified != 0) return unexpected(std::string("la signature ne correspond pas au paquet"));
  // The signed message is the 64 raw signature bytes followed directly by the comment: a 20-byte
  // comment makes 84 bytes. This ties the comment to this signature, so one taken from another
  // signature file fails.
  std::vector<std::uint8_t> covered(signature.signature.begin(), signature.signature.end());
  covered.insert(covered.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), covered.data(), covered.size(),
                                  key.public_key.data()) != 0) {
    return unexpected(std::string("le commentaire de confiance a été modifié"));
  }
  return {};
}

}  // namespace ombrail
