#pragma once
// The World data series kind: its catalogue of official daily and weekly figures, the checks
// on a series' points, and their placement on candles under each source's publication delay,
// so that a candle never sees a figure before it was public.
//   const WorldSeriesEntry* yield = world_series_entry("treasury.par.10y");
//   VELMAR_TRY(PlacedWorldValues placed, world_series_on_candles(*yield, input, run_axis));
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "composition/alignment.hpp"
#include "composition/definition.hpp"
#include "composition/observations.hpp"
#include "composition/result.hpp"
#include "composition/world_series_input.hpp"

namespace velmar::composition {

// When an observation dated at midnight UTC may first be used.
enum class PublicationRule : std::uint8_t { treasury, ecb, eia };

// 36 h, 24 h or 48 h after the observation's date.
[[nodiscard]] std::int64_t publication_delay_ms(PublicationRule rule);

struct WorldSeriesEntry {
  std::string_view id;
  std::string_view title;
  // The name of the output's measure unit.
  std::string_view unit;
  PublicationRule rule;
};

// The 17 catalogue entries, in catalogue order.
[[nodiscard]] std::span<const WorldSeriesEntry> world_series_catalogue();
// The entry with exactly this id, or null.
[[nodiscard]] const WorldSeriesEntry* world_series_entry(std::string_view id);
// (id, title) per entry, in catalogue order.
[[nodiscard]] std::vector<ChoiceOption> world_series_choices();
// The one definition of `official.world_series@1`.
[[nodiscard]] std::vector<Definition> world_series_definition();

// The measure unit of the series chosen by the "series" param; "parameter" when there is none.
[[nodiscard]] Result<Unit> world_series_param(const ParamValues& params);
// The entry chosen by the "series" param; "parameter" when there is none.
[[nodiscard]] Result<const WorldSeriesEntry*> world_series_param_at_run(const ParamValues& params);

// Finite values dated at midnight UTC, then strictly rising dates; fails with "world_data".
[[nodiscard]] Result<void> check_world_points(const WorldSeriesEntry& entry, const WorldSeriesInput& input);

// One observation per candle: the latest point usable at or before the candle's close, unknown
// once the candle closes after `known_until`. The points must have passed check_world_points.
[[nodiscard]] Observations place_world_values(std::span<const std::int64_t> open_times, std::int64_t interval_ms,
                                              const WorldSeriesInput& input, const WorldSeriesEntry& entry);

struct PlacedWorldValues {
  Observations values;
  // The leading unknown observations.
  std::size_t warmup = 0;
  friend bool operator==(const PlacedWorldValues&, const PlacedWorldValues&) = default;
};

// Checks the points and places them on the candles of `alignment`.
[[nodiscard]] Result<PlacedWorldValues> world_series_on_candles(const WorldSeriesEntry& entry,
                                                                const WorldSeriesInput& input,
                                                                const Alignment& alignment);

}  // namespace velmar::composition
