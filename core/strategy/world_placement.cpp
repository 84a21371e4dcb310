/*
 * Finds the World series a run needs, checks the given data against the catalogue and lays it onto
 * the run's candles. place_world_series comes first: it collects the entries the steps choose,
 * refuses data that is absent or no longer fits, and returns a JSON section with trimmed points
 * for the report beside the full points for computing. bind_world_series_nodes then turns those
 * full points into one aligned series per source step. world_series_ids needs only the graph and
 * skips what it cannot resolve, where the run path returns an error.
 */
#include "strategy/world_placement.hpp"

#include <algorithm>

#include "composition/official_definitions.hpp"
#include "composition/resolve_params.hpp"

namespace velmar::strategy {

using composition::WorldSeriesEntry;
using support::CodedError;
using support::fail;
using support::Json;
using support::Result;

namespace {

struct RuleText {
  composition::PublicationRule rule;
  std::string_view text;
};

// The times named here are prose; the delay applied comes from publication_delay_ms, so the two
// must be changed together. A rule without a row gets an empty text, which place_world_series
// would write into the report.
constexpr RuleText kRuleTexts[] = {
    {composition::PublicationRule::treasury,
     "The US Treasury publishes each day's yields after the US close. VELMAR uses a day's value from 12:00 UTC the "
     "next day."},
    {composition::PublicationRule::ecb,
     "The ECB publishes its reference rates around 16:00 Frankfurt time. VELMAR uses a day's value from 00:00 UTC the "
     "next day."},
    {composition::PublicationRule::eia,
     "EIA publishes Monday's retail prices on Monday afternoon in the US, or on Tuesday after a holiday. VELMAR uses "
     "them from 00:00 UTC on Wednesday."},
};

Result<composition::Definition> world_series_definition() {
  VELMAR_TRY(const composition::Registry* registry, composition::official_registry());
  VELMAR_TRY(const composition::Definition* definition, registry->get(kWorldSeriesKind));
  return *definition;
}

// The catalogue entry a step's params choose, errors in the step's context.
Result<const WorldSeriesEntry*> step_entry(const GraphStep& step, const composition::Definition& definition) {
  // Params are resolved first, so a step that leaves a param out is looked up with its default.
  auto resolved = composition::resolve_params(definition.params, step.params);
  if (!resolved) return fail(std::move(resolved).error().in_context(step.id));
  auto entry = composition::world_series_param_at_run(*resolved);
  if (!entry) return fail(std::move(entry).error().in_context(step.id));
  return *entry;
}

// The distinct entries the World series steps ask for, in the order they first do.
Result<std::vector<const WorldSeriesEntry*>> requested_entries(const std::vector<GraphStep>& steps) {
  // Pointers are compared by address, which relies on a catalogue entry having one address. Steps
  // choosing A, B and A again give [A, B].
  std::vector<const WorldSeriesEntry*> entries;
  std::optional<composition::Definition> definition;
  for (const GraphStep& step : steps) {
    if (step.kind != kWorldSeriesKind) continue;
    // Looked up at the first World series step, so a graph without one cannot fail on the
    // registry.
    if (!definition) {
      VELMAR_TRY(definition, world_series_definition());
    }
    VELMAR_TRY(const WorldSeriesEntry* entry, step_entry(step, *definition));
    if (std::ranges::find(entries, entry) == entries.end()) entries.push_back(entry);
  }
  return entries;
}

// The revision test comes first, so a series that is both revised and in another unit reports the
// revision.
Result<void> check_input(const WorldSeriesEntry& entry, const WorldSeriesInput& input) {
  const std::string title(entry.title);
  if (input.revises)
    return fail(CodedError::make_owned(
        "world_data", title + " is now revised by its source, so a backtest cannot read it without looking ahead."));
  if (input.unit != entry.unit)
    return fail(CodedError::make_owned("world_data", title + " is now in " + input.unit + " instead of " +
                                                         std::string(entry.unit) + ". Update VELMAR to read it."));
  return {};
}

// Count of points known at instant d (the checked points rise, so they form a prefix).
std::size_t known_count(const std::vector<composition::WorldPoint>& points, std::int64_t delay, std::int64_t d) {
  // A point counts from time + delay on, inclusive. With a delay of 10 and points at 0, 5 and 20,
  // the instant 15 gives 2, since 5 + 10 <= 15 but 20 + 10 is later.
  return static_cast<std::size_t>(
      std::ranges::partition_point(points, [&](const composition::WorldPoint& p) { return p.time + delay <= d; }) -
      points.begin());
}

// The points the report keeps: the value in force at the first close and every later one the run could see.
std::vector<composition::WorldPoint> points_for_report(const WorldSeriesInput& input, const WorldSeriesEntry& entry,
                                                       std::int64_t first_close, std::int64_t last_close) {
  // The result is the half-open range from g to f. With a delay of 10, points at 0, 10, 20, 30 and
  // 40, closes from 25 to 45 and known_until at 100, two points are known at the first close and
  // four at the last, so g = 1, f = 4 and the points at 10, 20 and 30 are kept.
  const std::int64_t delay = composition::publication_delay_ms(entry.rule);
  const std::size_t at_first = known_count(input.points, delay, first_close);
  // One before the count is the newest point known at the first close. With none known, the start
  // stays at 0, as subtracting would wrap the unsigned value.
  const std::size_t g = at_first == 0 ? 0 : at_first - 1;
  // If known_until lies before the first close, the count can fall below g; the max then gives an
  // empty range instead of a reversed one.
  const std::size_t f = std::max(known_count(input.points, delay, std::min(input.known_until, last_close)), g);
  return {input.points.begin() + static_cast<std::ptrdiff_t>(g), input.points.begin() + static_cast<std::ptrdiff_t>(f)};
}

}  // namespace

std::string_view publication_rule_text(composition::PublicationRule rule) {
  for (const RuleText& r : kRuleTexts)
    if (r.rule == rule) return r.text;
  return {};
}

// Returns nothing when the params do not resolve or series is not a string, and world_series_ids
// then leaves the node out.
std::optional<std::string> world_series_node_params(const GraphNode& node, const composition::Definition& definition) {
  auto resolved = composition::resolve_params(definition.params, graph_step_params(node.params));
  if (!resolved) return std::nullopt;
  auto series = resolved->find("series");
  if (series == resolved->end() || !series->second.is_string()) return std::nullopt;
  return series->second.get<std::string>();
}

std::vector<std::string> world_series_ids(const GraphDocument& graph) {
  auto definition = world_series_definition();
  if (!definition) return {};
  std::vector<std::string> ids;
  for (const GraphNode& node : graph.nodes)
    if (node.kind == kWorldSeriesKind)
      if (auto id = world_series_node_params(node, *definition)) ids.push_back(std::move(*id));
  // unique removes only equal neighbours, so the sort must come first.
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  return ids;
}

Result<WorldPlacement> place_world_series(const std::vector<GraphStep>& steps, const WorldInputs* inputs,
                                          std::span<const std::int64_t> open_times, std::int64_t interval_ms) {
  VELMAR_TRY(const std::vector<const WorldSeriesEntry*> entries, requested_entries(steps));
  // Tested before inputs, so a strategy that reads no World data runs without any and gets a null
  // section. A bad param in a World series step has already been reported by then.
  if (entries.empty()) return WorldPlacement{nullptr, {}};
  if (inputs == nullptr)
    return fail("world_data_unavailable",
                "This strategy reads World data, and there is none on this PC yet. Open World data in Market once to "
                "download it, then run again.");
  if (open_times.empty()) return fail("world_data", "A run needs candles to place World data on.");
  // A candle closes one interval after it opens: opens at 0, 60000 and 120000 with an interval of
  // 60000 give 60000 and 180000. front() and back() need the empty check above, and the open times
  // are taken to ascend.
  const std::int64_t first_close = open_times.front() + interval_ms;
  const std::int64_t last_close = open_times.back() + interval_ms;

  WorldInputs section{inputs->source, inputs->snapshot_sha256, inputs->generated_at, {}};
  composition::WorldSeriesInputs placed;
  for (const WorldSeriesEntry* entry : entries) {
    // Takes the first series with this id; a repeat later in the list is not looked at.
    auto input = std::ranges::find(inputs->series, entry->id, &WorldSeriesInput::id);
    if (input == inputs->series.end())
      return fail(CodedError::make_owned("world_data", "The World data saved on this PC has no " +
                                                           std::string(entry->title) +
                                                           ". Refresh World data in Market and run again."));
    VELMAR_CHECK(check_input(*entry, *input));
    composition::WorldSeriesInput checked{input->points, input->known_until};
    // Must pass before points_for_report runs, whose binary search needs rising times.
    VELMAR_CHECK(composition::check_world_points(*entry, checked));

    // Only this copy is trimmed; checked keeps the full list, from which the nodes are computed.
    WorldSeriesInput reported = *input;
    reported.points = points_for_report(*input, *entry, first_close, last_close);
    // The catalogue's rule replaces any the input carried.
    reported.rule = std::string(publication_rule_text(entry->rule));
    section.series.push_back(std::move(reported));
    placed.emplace(std::string(entry->id), std::move(checked));
  }
  return WorldPlacement{section.to_json(), std::move(placed)};
}

Result<std::optional<std::pair<std::string, composition::NodeValue>>> bind_world_source_node(
    const GraphStep& step, const composition::Definition& definition, const composition::WorldSeriesInputs& placed,
    const composition::Alignment& alignment) {
  // An empty result is not an error: the step is of another kind or takes inputs, so there is
  // nothing to bind for it here.
  if (step.kind != kWorldSeriesKind || !step.inputs.empty()) return std::nullopt;
  VELMAR_TRY(const WorldSeriesEntry* entry, step_entry(step, definition));
  // place_world_series adds each series its steps ask for, so one is absent here only if placed
  // was built from other steps.
  auto series = placed.find(entry->id);
  if (series == placed.end())
    return fail(CodedError::make_owned("world_data", std::string(entry->title) + " was not read for this run.")
                    .in_context(step.id));
  auto values = composition::world_series_on_candles(*entry, series->second, alignment);
  if (!values) return fail(std::move(values).error().in_context(step.id));
  // The unit is the catalogue's, which check_input has already compared with that of the data.
  // Moving the values out leaves warmup intact, as it is a separate member.
  composition::Series bound{composition::Unit::measure(std::string(entry->unit)), alignment,
                            std::move(values->values), values->warmup};
  return std::pair<std::string, composition::NodeValue>{step.id, composition::NodeValue(std::move(bound))};
}

Result<composition::BoundValues> bind_world_series_nodes(const std::vector<GraphStep>& steps,
                                                         const WorldPlacement& placement,
                                                         const composition::Series& close) {
  VELMAR_TRY(const composition::Definition definition, world_series_definition());
  composition::BoundValues bound;
  for (const GraphStep& step : steps) {
    // The alignment comes from close, so the bound series sit on the same candles as the prices.
    VELMAR_TRY(auto binding, bind_world_source_node(step, definition, placement.series, close.alignment));
    // If two steps share an id, the later binding replaces the earlier one.
    if (binding) bound.insert_or_assign(std::move(binding->first), std::move(binding->second));
  }
  return bound;
}

}  // namespace velmar::strategy
