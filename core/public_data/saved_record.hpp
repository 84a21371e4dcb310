#pragma once
// "saved.json", the record stored beside "snapshot.json": the x-signature header exactly as
// received and when the body was last fetched or confirmed.
//   auto text = saved_json({signature, fetched_at});          // {"signature":"...","fetchedAt":17...}
//   auto saved = read_saved(text);                              // keys in any order, or [sig, at]
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace velmar::public_data {

struct Saved {
  std::string signature;
  std::int64_t fetched_at = 0;
  friend bool operator==(const Saved&, const Saved&) = default;
};

// Compact JSON, `signature` then `fetchedAt`; fails for a signature that is not UTF-8.
[[nodiscard]] support::JsonResult<std::string> saved_json(const Saved& saved);
// Unknown keys ignored; a missing, repeated or mistyped key, or anything after the value, refused.
[[nodiscard]] std::expected<Saved, std::string> read_saved(std::string_view text);

}  // namespace velmar::public_data
