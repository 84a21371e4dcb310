#pragma once
// Test helper: the made-up snapshot document the fake service serves. Sources "treasury", "ecb",
// "fed" and "blsreleases" (each with lastSuccessAt), daily series on weekdays of 2023 and 2024
// ("treasury.par.10y", "treasury.par.2y", "ecb.EXR.D.USD.EUR.SP00.A"), and the calendar of 2023
// and 2024: FOMC statements, US CPI releases, US jobs reports and one all-day event.
//   std::string body = fake_snapshot_document(kFakeGeneratedAt);
//   double v = fake_series_value("treasury.par.10y", day_index);
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::fakes {

// 2025-01-01T12:00:00Z, the default generatedAt.
inline constexpr std::int64_t kFakeGeneratedAt = 1'735'732'800'000;
// 2025-01-01T06:00:00Z, every source's lastSuccessAt.
inline constexpr std::int64_t kFakeLastSuccessAt = 1'735'711'200'000;
// 2023-01-01T00:00:00Z and 2025-01-01T00:00:00Z: the days the series cover, [from, to).
inline constexpr std::int64_t kFakeFirstDay = 1'672'531'200'000;
inline constexpr std::int64_t kFakeEndDay = 1'735'689'600'000;

// The value of a made-up series on the day that begins at `day` (Unix ms at midnight UTC).
[[nodiscard]] double fake_series_value(std::string_view series_id, std::int64_t day);

// The document as pretty-printed JSON text.
[[nodiscard]] std::string fake_snapshot_document(std::int64_t generated_at);

}  // namespace velmar::fakes
