#pragma once
// Test helper: a fresh minisign key pair made with libsodium, and signature files in minisign's
// format ("Ed" plain or "ED" BLAKE2b-prehashed), all as the base64 texts the updater reads.
//   TestSigner signer;
//   std::string sig = signer.sign(bytes);                       // "ED", good
//   std::string bad = signer.sign(bytes, {.trusted_comment_signed = "other"});
#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmar::app::updater::testing {

inline std::string base64(std::span<const std::uint8_t> bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}
inline std::string base64(std::string_view text) {
  return base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

struct SignOptions {
  bool prehashed = true;                  // "ED"; false gives "Ed"
  std::string trusted_comment = "timestamp:1766300000\tfile:velmar-setup.exe";
  std::string trusted_comment_signed{};   // what the global signature covers; empty: the comment itself
};

class TestSigner {
 public:
  TestSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // The base64 of the public-key file, as the build setting holds it.
  [[nodiscard]] std::string public_key() const {
    std::vector<std::uint8_t> line{'E', 'd'};
    line.insert(line.end(), key_id_.begin(), key_id_.end());
    line.insert(line.end(), public_key_.begin(), public_key_.end());
    return base64("untrusted comment: minisign public key\n" + base64(line) + "\n");
  }

  // The base64 of a signature file over `message`.
  [[nodiscard]] std::string sign(std::span<const std::uint8_t> message, const SignOptions& options = {}) const {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    std::span<const std::uint8_t> signed_bytes = message;
    if (options.prehashed) {
      crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
      signed_bytes = digest;
    }
    std::array<std::uint8_t, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, signed_bytes.data(), signed_bytes.size(), secret_key_.data());

    std::vector<std::uint8_t> line{'E', static_cast<std::uint8_t>(options.prehashed ? 'D' : 'd')};
    line.insert(line.end(), key_id_.begin(), key_id_.end());
    line.insert(line.end(), sig.begin(), sig.end());

    const std::string& covered = options.trusted_comment_signed.empty() ? options.trusted_comment : options.trusted_comment_signed;
    std::vector<std::uint8_t> global_message(sig.begin(), sig.end());
    global_message.insert(global_message.end(), covered.begin(), covered.end());
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), secret_key_.data());

    return base64("untrusted comment: signature from minisign secret key\n" + base64(line) + "\ntrusted comment: " +
                  options.trusted_comment + "\n" + base64(global) + "\n");
  }
  [[nodiscard]] std::string sign(std::string_view message, const SignOptions& options = {}) const {
    return sign(std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()), options);
  }

 private:
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace velmar::app::updater::testing
