#pragma once
// Test helper: the switches of the fake snapshot service, one for each way the real service can
// answer, and their JSON form (for velmar-fake-snapshot and its /_fake/config route).
//   SnapshotSwitches s;
//   s.generated_at = kFakeGeneratedAt - 1;        // an older document
//   s.status = 429;                                // or 500, 301 (with a Location)
//   s.answer = SnapshotAnswer::bad_signature;      // signed with another key
//   s.delay_ms = 2000;                             // slowly
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "fake_snapshot_data.hpp"

namespace velmar::fakes {

enum class SnapshotAnswer {
  signed_body,          // x-signature of the test collector, 304 on the matching If-None-Match
  unsigned_body,        // no x-signature
  bad_signature,        // signed by another key
  non_ascii_signature,  // the good signature followed by a byte outside ASCII
  oversized,            // 16 MiB + 1 bytes
};

struct SnapshotSwitches {
  std::int64_t generated_at = kFakeGeneratedAt;
  std::optional<std::string> body{};       // served verbatim in place of the made-up document
  std::optional<std::string> signature{};  // the x-signature value verbatim
  SnapshotAnswer answer = SnapshotAnswer::signed_body;
  int status = 0;  // this status without a body instead (a 3xx with a Location)
  int delay_ms = 0;
};

// {"generatedAt": ms, "body": text, "signature": text, "answer": "signed" | "unsigned" |
//  "bad_signature" | "non_ascii_signature" | "oversized", "status": n, "delayMs": ms}.
// Throws std::invalid_argument for what it cannot read.
[[nodiscard]] SnapshotSwitches snapshot_switches_from_json(const nlohmann::json& value);

}  // namespace velmar::fakes
