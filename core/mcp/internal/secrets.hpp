#pragma once
// The bridge's secrets: random tokens and nonces, the proof that the window holds the token,
// and comparisons whose time does not depend on where two secrets differ.
#include <string>
#include <string_view>

namespace velmar::mcp::internal {

// 64 lowercase hexadecimal digits: two random version-4 UUIDs without hyphens, joined.
[[nodiscard]] std::string make_token();

// 64 lowercase hexadecimal digits of fresh randomness, sent by the client in its hello.
[[nodiscard]] std::string make_nonce();

// HMAC-SHA256 of the nonce under the token, as 64 lowercase hexadecimal digits.
[[nodiscard]] std::string hello_proof(std::string_view token, std::string_view nonce);

// True when both have the same length and bytes; equal-length inputs are compared in full.
[[nodiscard]] bool same_secret(std::string_view a, std::string_view b);

}  // namespace velmar::mcp::internal
