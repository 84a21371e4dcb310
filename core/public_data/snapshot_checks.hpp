#pragma once
// The content checks of a read snapshot document, in their order: format, date, size, sources,
// series, events. The first refusal ends the checking.
//   if (auto refused = check_snapshot(raw, now)) return std::unexpected(*refused);
//   // *refused == "World data was refused: series treasury.par.10y has dates out of order"
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "public_data/snapshot_document.hpp"

namespace velmar::public_data {

inline constexpr std::size_t kMaxSeries = 20'000;
inline constexpr std::size_t kMaxEvents = 100'000;
inline constexpr std::size_t kMaxPoints = 200'000;
inline constexpr std::size_t kMaxTextBytes = 600;
// How far after the checking time a document may be dated.
inline constexpr std::int64_t kFutureSlackMs = 86'400'000;

// The message of the first check that fails, or none when the document passes.
[[nodiscard]] std::optional<std::string> check_snapshot(const RawSnapshot& snapshot, std::int64_t now);

}  // namespace velmar::public_data
