/*
 * Reads a cutoff date into Unix milliseconds and trims a dataset to the candles closed by a given
 * time. The parser consumes the text from the front, piece by piece, and anything left over
 * refuses it. The trimming relies on candles sorted by open time.
 */
#include "datasets/ai_cutoff.hpp"

#include <algorithm>
#include <charconv>

#include "datasets/internal/csv_values.hpp"
#include "support/text.hpp"

namespace velmar::datasets {

namespace {

constexpr std::int64_t kDayMillis = 86'400'000;

// Reads `min` to `max` digits at the front of `text` and removes them.
std::optional<unsigned> take_number(std::string_view& text, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  while (n < text.size() && n < max && text[n] >= '0' && text[n] <= '9') ++n;
  // Returns before removing anything, so a failed read leaves the text as it was.
  if (n < min) return std::nullopt;
  unsigned value = 0;
  // Cannot fail here: the range holds digits only, and callers ask for at most four.
  std::from_chars(text.data(), text.data() + n, value);
  text.remove_prefix(n);
  return value;
}

bool take_dash(std::string_view& text) {
  if (!text.starts_with('-')) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

Result<std::int64_t> parse_cutoff_date(std::string_view text) {
  const auto refused = fail("ai_cutoff", "The AI data cutoff must be a date written as YYYY-MM-DD.");
  if (!support::is_valid_utf8(text)) return refused;
  std::string_view rest = support::trim_white_space(text);
  auto year = take_number(rest, 4, 4);
  if (!year || !take_dash(rest)) return refused;
  // One digit is enough for month and day, so "2024-3-1" is read as 2024-03-01.
  auto month = take_number(rest, 1, 2);
  if (!month || !take_dash(rest)) return refused;
  auto day = take_number(rest, 1, 2);
  if (!day || !rest.empty() || !internal::is_valid_date(*year, *month, *day)) return refused;
  return internal::days_from_civil(*year, *month, *day) * kDayMillis;
}

Result<Dataset> dataset_before_cutoff(const Dataset& dataset, std::int64_t cutoff_millis) {
  const std::int64_t length = static_cast<std::int64_t>(dataset.manifest.spec.interval_seconds) * 1000;
  // Binary search: with one fixed length, rising open times mean the closed candles form a prefix.
  auto end = std::partition_point(dataset.candles.begin(), dataset.candles.end(),
                                  [&](const Candle& c) { return c.open_time + length <= cutoff_millis; });
  if (end == dataset.candles.begin()) {
    return fail("ai_cutoff",
                "No candle of this dataset closed before the AI data cutoff set by the owner. Use a dataset that "
                "starts earlier, or ask the owner to move the cutoff.");
  }
  // The manifest is copied unchanged, so its row count and last timestamp still describe the whole
  // dataset.
  return Dataset{dataset.manifest, std::vector<Candle>(dataset.candles.begin(), end)};
}

}  // namespace velmar::datasets
