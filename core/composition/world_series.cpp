/*
 * Turns dated figures into one optional value per candle, holding each figure back by its source's
 * publication delay. A constant catalogue supplies ids, titles, units and delay rules, and the
 * definition, its choices and the lookups all read from it. The "series" param is resolved to a
 * catalogue entry, and that entry then travels with its points into world_series_on_candles. There
 * the points are checked before they are placed, because the placement walks them once, in order,
 * and relies on rising dates. Entry pointers refer to the constant catalogue, so callers neither
 * own nor free them.
 */
#include "composition/world_series.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "composition/definition_builders.hpp"

namespace velmar::composition {

namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 24 * kHourMs;

// The order shows outside: the catalogue span and the choices both hand it on as it stands. The
// array size has to change together with the rows, since too few rows would leave
// value-initialised entries with empty ids at the end.
constexpr std::array<WorldSeriesEntry, 17> kCatalogue = {{
    {"treasury.par.10y", "US Treasury yield, 10 years", "Percent a year, par yield", PublicationRule::treasury},
    {"treasury.par.2y", "US Treasury yield, 2 years", "Percent a year, par yield", PublicationRule::treasury},
    {"treasury.par.30y", "US Treasury yield, 30 years", "Percent a year, par yield", PublicationRule::treasury},
    {"treasury.par.3m", "US Treasury yield, 3 months", "Percent a year, par yield", PublicationRule::treasury},
    {"ecb.EXR.D.USD.EUR.SP00.A", "Euro reference rate in US dollars", "US dollars per euro", PublicationRule::ecb},
    {"ecb.EXR.D.GBP.EUR.SP00.A", "Euro reference rate in pounds sterling", "Pounds sterling per euro",
     PublicationRule::ecb},
    {"ecb.EXR.D.JPY.EUR.SP00.A", "Euro reference rate in Japanese yen", "Yen per euro", PublicationRule::ecb},
    {"ecb.EXR.D.CHF.EUR.SP00.A", "Euro reference rate in Swiss francs", "Swiss francs per euro", PublicationRule::ecb},
    {"ecb.EXR.D.CNY.EUR.SP00.A", "Euro reference rate in Chinese yuan", "Yuan per euro", PublicationRule::ecb},
    {"ecb.EXR.D.BRL.EUR.SP00.A", "Euro reference rate in Brazilian reais", "Reais per euro", PublicationRule::ecb},
    {"ecb.EXR.D.MXN.EUR.SP00.A", "Euro reference rate in Mexican pesos", "Mexican pesos per euro",
     PublicationRule::ecb},
    {"ecb.EXR.D.TRY.EUR.SP00.A", "Euro reference rate in Turkish lira", "Turkish lira per euro", PublicationRule::ecb},
    {"ecb.EXR.D.INR.EUR.SP00.A", "Euro reference rate in Indian rupees", "Rupees per euro", PublicationRule::ecb},
    {"ecb.EXR.D.ZAR.EUR.SP00.A", "Euro reference rate in South African rand", "Rand per euro", PublicationRule::ecb},
    {"eia.EMM_EPMR_PTE_NUS_DPG", "US gasoline, regular, weekly retail", "US dollars per gallon", PublicationRule::eia},
    {"eia.EMM_EPMP_PTE_NUS_DPG", "US gasoline, premium, weekly retail", "US dollars per gallon", PublicationRule::eia},
    {"eia.EMD_EPD2D_PTE_NUS_DPG", "US diesel, weekly retail", "US dollars per gallon", PublicationRule::eia},
}};

// Timestamps near the ends of the 64-bit range must not wrap around.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  // The limit is tested by subtraction before adding, because signed overflow is undefined. With a
  // = max - 5 and b = 10, a is greater than max - 10, so the result is max.
  if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
  if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) return std::numeric_limits<std::int64_t>::min();
  return a + b;
}

// Starts from the common primitive definition and then overrides the fields that differ for a
// source of data.
Definition world_series_kind() {
  Definition d = primitive_definition(
      "official.world_series@1", "World data series", {variable_port("series", Shape::series)}, Shape::series,
      Body{Primitive(Operation::world_series)},
      "An official daily or weekly figure from World data, such as a US Treasury yield, a euro reference rate or the "
      "US price of gasoline, on the candles of the run's market, so a strategy can be made of World data alone. "
      "Connect a series to place it on that series' candles instead, such as a higher timeframe. Each candle sees "
      "the latest value published at or before its close, by a conservative rule for each source, so a backtest "
      "never reads a figure before it was public. Only series their sources never revise are offered. Engine runs "
      "read the World data saved on this PC and record every value they used. The canvas preview shows no values.",
      "A 1d BTCUSDT candle that closes Wednesday 00:00 UTC sees the 10 year yield of Monday, published Monday after "
      "the US close and used from Tuesday 12:00 UTC");
  d.category = "data";
  d.inputs[0].optional = true;
  // A variable of its own keeps the output's unit apart from the connected series;
  // world_series_param supplies the actual unit from the chosen entry.
  d.output.unit = UnitRule::variable("W");
  // The default has to be the id of a catalogue entry, or an untouched parameter would fail to
  // resolve.
  d.params = {ParamSpec{"series", "Series", ChoiceParam{"treasury.par.10y", world_series_choices()}}};
  d.docs.warmup = "Candles before the first published value have none.";
  d.docs.missing = "Candles after the last time the source was collected on this PC have no value.";
  d.preview.reset();
  return d;
}

}  // namespace

std::int64_t publication_delay_ms(PublicationRule rule) {
  switch (rule) {
    case PublicationRule::treasury:
      return 36 * kHourMs;
    case PublicationRule::ecb:
      return kDayMs;
    case PublicationRule::eia:
      return 2 * kDayMs;
  }
  // Each named rule returns above; this covers a value cast from outside the enumeration.
  return kDayMs;
}

std::span<const WorldSeriesEntry> world_series_catalogue() { return kCatalogue; }

// Compares ids exactly, case included, in a linear scan.
const WorldSeriesEntry* world_series_entry(std::string_view id) {
  auto found = std::ranges::find(kCatalogue, id, &WorldSeriesEntry::id);
  return found == kCatalogue.end() ? nullptr : &*found;
}

std::vector<ChoiceOption> world_series_choices() {
  std::vector<ChoiceOption> options;
  for (const auto& entry : kCatalogue) options.push_back({std::string(entry.id), std::string(entry.title)});
  return options;
}

std::vector<Definition> world_series_definition() { return {world_series_kind()}; }

Result<const WorldSeriesEntry*> world_series_param_at_run(const ParamValues& params) {
  auto found = params.find("series");
  const WorldSeriesEntry* entry = nullptr;
  // The type is tested before get_ref, which must not be asked for a string when the value holds
  // something else. A missing key, a non-string and an unknown id all leave the entry null and end
  // in the same error.
  if (found != params.end() && found->second.is_string()) {
    entry = world_series_entry(found->second.get_ref<const std::string&>());
  }
  if (!entry) return fail("parameter", "Choose a World data series.");
  return entry;
}

Result<Unit> world_series_param(const ParamValues& params) {
  VELMAR_TRY(const WorldSeriesEntry* entry, world_series_param_at_run(params));
  return Unit::measure(std::string(entry->unit));
}

Result<void> check_world_points(const WorldSeriesEntry& entry, const WorldSeriesInput& input) {
  for (const auto& point : input.points) {
    // The remainder also works before 1970: -86,400,000 leaves 0 and passes, while -1 leaves -1
    // and is refused.
    if (point.time % kDayMs != 0 || !std::isfinite(point.value)) {
      return fail(CodedError::make_owned(
          "world_data",
          std::string(entry.title) + " has an observation that is not a finite value dated at midnight UTC."));
    }
  }
  // A separate second pass, so a bad date or value anywhere is reported ahead of an order fault,
  // even an earlier one. Starting at 1 lets empty and single-point input through.
  for (std::size_t i = 1; i < input.points.size(); ++i) {
    if (input.points[i].time <= input.points[i - 1].time) {
      return fail(CodedError::make_owned("world_data", std::string(entry.title) + " has observations out of order."));
    }
  }
  return {};
}

// Merges two rising sequences in one pass: the cursor never moves back, so the open times must
// rise as well as the points. For a Treasury point dated Monday 00:00 the delay ends Tuesday
// 12:00, so a daily candle closing Tuesday 00:00 gets nothing and the one closing Wednesday 00:00
// gets the value.
Observations place_world_values(std::span<const std::int64_t> open_times, std::int64_t interval_ms,
                                const WorldSeriesInput& input, const WorldSeriesEntry& entry) {
  const std::int64_t delay = publication_delay_ms(entry.rule);
  const auto& points = input.points;
  Observations out = Observations::unknown(open_times.size());
  std::size_t cursor = 0;
  std::optional<double> held;
  for (std::size_t i = 0; i < open_times.size(); ++i) {
    const std::int64_t close = saturating_add(open_times[i], interval_ms);
    // Several points may become usable between two closes, for instance on weekly candles; the
    // loop passes them all and keeps the last.
    while (cursor < points.size() && saturating_add(points[cursor].time, delay) <= close) {
      held = points[cursor].value;
      ++cursor;
    }
    // The held value is kept but not written once the close passes known_until, so an old figure
    // is not carried into time the source was not collected for.
    if (held && close <= input.known_until) out.set(i, *held);
  }
  return out;
}

Result<PlacedWorldValues> world_series_on_candles(const WorldSeriesEntry& entry, const WorldSeriesInput& input,
                                                  const Alignment& alignment) {
  VELMAR_CHECK(check_world_points(entry, input));
  // Widened first, so the multiplication by 1000 is done in 64 bits.
  const std::int64_t interval_ms = std::int64_t{alignment.market().interval_seconds} * 1000;
  Observations values = place_world_values(alignment.timestamps(), interval_ms, input, entry);
  // Counted before the values are moved into the result. With no points it equals the number of
  // candles.
  const std::size_t warmup = values.leading_unknown();
  return PlacedWorldValues{std::move(values), warmup};
}

}  // namespace velmar::composition
