/*
 * Reads minisign public keys and signature files, both given as base64 of their text, and verifies
 * a package with libsodium. A MinisignKey comes from from_base64, which also starts the library,
 * and its verify then parses the signature file, compares key ids and checks two Ed25519
 * signatures. The helpers return nullopt for undecodable input, and their callers turn that into a
 * message.
 */
#include "app/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace velmar::app::updater {
namespace {

using support::Result;

constexpr std::string_view signature_code = "update_signature";
constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

std::unexpected<support::CodedError> refuse(std::string_view message) { return support::fail(signature_code, message); }

bool sodium_ready() {
  // sodium_init returns 1 when it already ran and a negative value on failure. The static runs it
  // once, even with several threads.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> base64_bytes(std::string_view text) {
  // An upper bound: each four characters give three bytes, plus room for a rest. The 56 characters
  // of a 42-byte key get 45.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium stops at the first foreign character and still reports success,
  // so the end must be compared to refuse trailing text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The lines of a decoded minisign file, each without its "\r".
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // The last line may lack its line feed; find then gives npos, which min turns into the rest of
    // the text. A final line feed adds no empty line.
    std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// A file given as base64 of its text.
std::optional<std::string> decoded_file(std::string_view base64) {
  auto bytes = base64_bytes(base64);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// Owns copies of its parts, since the decoded text they come from ends with read_signature_file.
struct SignatureFile {
  std::vector<std::uint8_t> signature_line;  // algorithm (2), key id (8), signature (64)
  std::string trusted_comment;
  std::vector<std::uint8_t> global_signature;  // over signature (64) + trusted comment
};

Result<SignatureFile> read_signature_file(std::string_view base64) {
  auto text = decoded_file(base64);
  if (!text) return refuse("The update signature is not base64.");
  auto lines = lines_of(*text);
  if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
    return refuse("The update signature is not a minisign signature.");
  // The second and fourth lines are base64 again, inside the already decoded file.
  auto signature = base64_bytes(lines[1]);
  auto global = base64_bytes(lines[3]);
  // The exact sizes, 2 + 8 + 64 = 74 and 64, are what let verify use fixed offsets without further
  // checks.
  if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return refuse("The update signature is not a minisign signature.");
  return SignatureFile{std::move(*signature), std::string(lines[2].substr(trusted_prefix.size())), std::move(*global)};
}

// The signature length is not passed on, so callers must give at least 64 bytes.
bool ed25519_valid(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message,
                   const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

}  // namespace

Result<MinisignKey> MinisignKey::from_base64(std::string_view text) {
  if (!sodium_ready()) return refuse("The signature library could not start.");
  auto file = decoded_file(text);
  if (!file) return refuse("The update public key is not base64.");
  auto lines = lines_of(*file);
  // Takes the first line that is neither empty nor the comment, so a key works with or without its
  // comment line.
  auto key_line = std::ranges::find_if(lines, [](std::string_view l) { return !l.empty() && !l.starts_with(untrusted_prefix); });
  auto bytes = key_line == lines.end() ? std::nullopt : base64_bytes(*key_line);
  // 42 bytes are the algorithm (2), the key id (8) and the key (32), copied below from offsets 2
  // and 10.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return refuse("The update public key is not a minisign public key.");
  MinisignKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id_.begin());
  std::copy_n(bytes->begin() + 10, 32, key.public_key_.begin());
  return key;
}

Result<void> MinisignKey::verify(std::span<const std::uint8_t> message, std::string_view signature) const {
  VELMAR_TRY(SignatureFile file, read_signature_file(signature));
  const auto& line = file.signature_line;
  // "ED" signs the 64-byte BLAKE2b hash of the package, "Ed" the package itself.
  const bool prehashed = line[0] == 'E' && line[1] == 'D';
  if (line[0] != 'E' || (line[1] != 'd' && line[1] != 'D'))
    return refuse("The update signature uses an unknown algorithm.");
  // The id only tells a wrong key from a damaged package; the proof is the signature check below.
  if (!std::equal(key_id_.begin(), key_id_.end(), line.begin() + 2))
    return refuse("The update was signed with another key.");
  std::span<const std::uint8_t> sig(line.data() + 10, crypto_sign_BYTES);

  // Declared outside the branch because signed_bytes may point into it until the check is done.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> signed_bytes = message;
  if (prehashed) {
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    signed_bytes = digest;
  }
  if (!ed25519_valid(sig, signed_bytes, public_key_)) return refuse("The update signature does not match the package.");

  // The second signature covers the first signature's 64 bytes followed by the comment without its
  // prefix, which ties the comment to this signature.
  std::vector<std::uint8_t> global_message(sig.begin(), sig.end());
  global_message.insert(global_message.end(), file.trusted_comment.begin(), file.trusted_comment.end());
  if (!ed25519_valid(file.global_signature, global_message, public_key_))
    return refuse("The trusted comment of the update signature does not match.");
  return {};
}

}  // namespace velmar::app::updater
