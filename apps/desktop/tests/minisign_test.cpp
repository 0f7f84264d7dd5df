#include "updater/minisign.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <vector>

#include "database/base64.h"

namespace ombrail {
namespace {

std::string b64(const std::vector<unsigned char>& bytes) { return base64_encode(bytes.data(), bytes.size()); }
std::string b64(const std::string& text) { return b64(std::vector<unsigned char>(text.begin(), text.end())); }

// A key pair written the way minisign writes its files, to sign fixtures.
struct Signer {
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  std::vector<unsigned char> key_id;

  explicit Signer(unsigned char id) : key_id(8, id) {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_key, secret_key);
  }

  std::string key_file() const {
    std::vector<unsigned char> raw{'E', 'd'};
    raw.insert(raw.end(), key_id.begin(), key_id.end());
    raw.insert(raw.end(), public_key, public_key + sizeof public_key);
    return b64("untrusted comment: minisign public key\n" + b64(raw) + "\n");
  }

  std::string sign(const std::vector<unsigned char>& message, bool prehashed, const std::string& comment,
                   const std::string& shown_comment) const {
    std::vector<unsigned char> signed_bytes = message;
    if (prehashed) {
      signed_bytes.assign(crypto_generichash_BYTES_MAX, 0);
      crypto_generichash(signed_bytes.data(), signed_bytes.size(), message.data(), message.size(), nullptr, 0);
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, signed_bytes.data(), signed_bytes.size(), secret_key);
    std::vector<unsigned char> raw{'E', static_cast<unsigned char>(prehashed ? 'D' : 'd')};
    raw.insert(raw.end(), key_id.begin(), key_id.end());
    raw.insert(raw.end(), signature, signature + sizeof signature);
    std::vector<unsigned char> covered(signature, signature + sizeof signature);
    covered.insert(covered.end(), comment.begin(), comment.end());
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, covered.data(), covered.size(), secret_key);
    return b64("untrusted comment: signature\n" + b64(raw) + "\ntrusted comment: " + shown_comment + "\n" +
               b64(std::vector<unsigned char>(global, global + sizeof global)) + "\n");
  }
};

Result<void, std::string> check(const std::string& key_file, const std::string& signature_file,
                                const std::vector<unsigned char>& bytes) {
  auto key = parse_minisign_key(key_file);
  if (!key) return unexpected(key.error());
  auto signature = parse_minisign_signature(signature_file);
  if (!signature) return unexpected(signature.error());
  return verify_minisign(*key, *signature, bytes);
}

TEST(Minisign, AcceptsOnlyTheBuiltInKeysSignatureOfTheExactBytes) {
  Signer trusted(1);
  Signer same_id_other_key(1);
  Signer other(2);
  const std::vector<unsigned char> package{'p', 'a', 'c', 'k', 'a', 'g', 'e'};
  std::vector<unsigned char> flipped = package;
  flipped[3] ^= 0x01;
  struct Case {
    const char* name;
    std::string signature;
    std::vector<unsigned char> bytes;
    bool accepted;
  } cases[] = {
      {"prehashed", trusted.sign(package, true, "v0.7.0", "v0.7.0"), package, true},
      {"legacy", trusted.sign(package, false, "v0.7.0", "v0.7.0"), package, true},
      {"prehashed, flipped byte", trusted.sign(package, true, "v0.7.0", "v0.7.0"), flipped, false},
      {"legacy, flipped byte", trusted.sign(package, false, "v0.7.0", "v0.7.0"), flipped, false},
      {"another key id", other.sign(package, true, "v0.7.0", "v0.7.0"), package, false},
      {"another key, same id", same_id_other_key.sign(package, true, "v0.7.0", "v0.7.0"), package, false},
      {"trusted comment altered", trusted.sign(package, true, "v0.7.0", "v0.7.1"), package, false},
  };
  for (const auto& c : cases) EXPECT_EQ(bool(check(trusted.key_file(), c.signature, c.bytes)), c.accepted) << c.name;
}

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
  Signer trusted(1);
  const std::vector<unsigned char> package{'x'};
  const std::string good = trusted.sign(package, true, "c", "c");
  EXPECT_FALSE(parse_minisign_key(""));  // no key built in: nothing is ever accepted
  EXPECT_FALSE(parse_minisign_key("not base64!"));
  EXPECT_FALSE(parse_minisign_key(b64("untrusted comment: x\n")));
  EXPECT_FALSE(parse_minisign_key(b64("untrusted comment: x\n" + b64("Ed-too-short") + "\n")));
  EXPECT_TRUE(parse_minisign_signature(good));
  EXPECT_FALSE(parse_minisign_signature(""));
  EXPECT_FALSE(parse_minisign_signature(b64("untrusted comment: x\nAAAA\ntrusted comment: c\nAAAA\n")));
  auto text = base64_decode(good);
  std::string lines(text->begin(), text->end());
  lines.replace(lines.find("trusted comment: "), 8, "nottrust");  // the comment line loses its marker
  EXPECT_FALSE(parse_minisign_signature(b64(lines)));
}

}  // namespace
}  // namespace ombrail
