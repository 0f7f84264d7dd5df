// Signatures of update packages in minisign's format, checked with Ed25519.
// A package is accepted only when its signature was made by the one key the
// program is built with, over its exact bytes (whole, "Ed", or through their
// BLAKE2b-512 digest, "ED"), and when the trusted comment is covered by the
// second, global signature.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace ombrail {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 32> public_key;
};

struct MinisignSignature {
  bool prehashed;  // "ED": the signature covers the digest of the bytes
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 64> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature;  // over `signature` and the trusted comment
};

// The build setting: the standard base64 of a public-key file (its comment
// line and its key line).
Result<MinisignKey, std::string> parse_minisign_key(std::string_view base64_key_file);

// The manifest's signature: the standard base64 of a signature file (its four
// lines: untrusted comment, signature, trusted comment, global signature).
Result<MinisignSignature, std::string> parse_minisign_signature(std::string_view base64_signature_file);

Result<void, std::string> verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                                          std::span<const std::uint8_t> bytes);

}  // namespace ombrail
