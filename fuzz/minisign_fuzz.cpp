// minisign public keys and signature files, as the build setting and update manifests carry them
// (base64 of the file). The first byte picks what the rest is: a key or a signature file, as base64
// or as the file itself (encoded here), or bytes written over a good signature file of a fixed key.
#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/updater/minisign.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;
using app::updater::MinisignKey;

namespace {

std::string base64(std::span<const std::uint8_t> bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}
std::string base64(std::string_view text) {
  return base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

const std::vector<std::uint8_t> kMessage = {'p', 'a', 'c', 'k', 'a', 'g', 'e'};

// A key pair from a fixed seed, its public-key file and a good prehashed signature file over kMessage.
struct FixedSigner {
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
  std::array<std::uint8_t, 8> key_id{1, 2, 3, 4, 5, 6, 7, 8};
  std::string key_file;
  std::string signature_file;

  FixedSigner() {
    if (sodium_init() < 0) std::abort();
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
    std::vector<std::uint8_t> key_line{'E', 'd'};
    key_line.insert(key_line.end(), key_id.begin(), key_id.end());
    key_line.insert(key_line.end(), public_key.begin(), public_key.end());
    key_file = "untrusted comment: minisign public key\n" + base64(key_line) + "\n";

    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), kMessage.data(), kMessage.size(), nullptr, 0);
    std::array<std::uint8_t, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), secret_key.data());
    std::vector<std::uint8_t> sig_line{'E', 'D'};
    sig_line.insert(sig_line.end(), key_id.begin(), key_id.end());
    sig_line.insert(sig_line.end(), sig.begin(), sig.end());
    const std::string comment = "timestamp:1766300000\tfile:velmar-setup.exe";
    std::vector<std::uint8_t> global_message(sig.begin(), sig.end());
    global_message.insert(global_message.end(), comment.begin(), comment.end());
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), secret_key.data());
    signature_file = "untrusted comment: signature from minisign secret key\n" + base64(sig_line) +
                     "\ntrusted comment: " + comment + "\n" + base64(global) + "\n";
  }
};

const FixedSigner& signer() {
  static const FixedSigner fixed;
  return fixed;
}

const MinisignKey& fixed_key() {
  static const MinisignKey key = [] {
    auto read = MinisignKey::from_base64(base64(signer().key_file));
    fuzz::require(read && read->verify(kMessage, base64(signer().signature_file)), "the fixed signature verifies");
    return *read;
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::text_of(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      (void)MinisignKey::from_base64(rest);
      break;
    case 1:
      (void)MinisignKey::from_base64(base64(rest));
      break;
    case 2:
      (void)fixed_key().verify(kMessage, rest);
      break;
    case 3:
      (void)fixed_key().verify(kMessage, base64(rest));
      break;
    default: {
      // rest[0] places the other bytes in the good file, overwriting what stood there.
      std::string file = signer().signature_file;
      if (!rest.empty()) {
        const std::size_t at = static_cast<unsigned char>(rest[0]) % file.size();
        file.replace(at, std::min(rest.size() - 1, file.size() - at), rest.substr(1));
      }
      (void)fixed_key().verify(kMessage, base64(file));
      break;
    }
  }
  return 0;
}
