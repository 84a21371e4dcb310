/*
 * Builds the JSON replay of one trade. The trade is first turned into a clamped range of candles
 * and a decision bar, which needs no graph. With a graph, the nodes upstream of the entry and exit
 * nodes are gathered per side, evaluated together once over the whole dataset, and only then cut
 * to the window. Errors travel up as coded results, so a failed step yields no partial replay.
 */
#include "runs/trade_replay.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "composition/official_definitions.hpp"
#include "editor/condition_labels.hpp"
#include "runs/observations_value.hpp"
#include "strategy/run_graph.hpp"
#include "strategy/source_binding.hpp"
#include "strategy/strategy_nodes.hpp"

namespace velmar::runs {

using support::fail;
using support::Json;
using support::Result;

namespace {

// Candle indices into the whole dataset, both ends included: {8, 42} covers 35 candles.
struct Window {
  std::size_t first = 0;
  std::size_t last = 0;
};

struct ReplaySideKind {
  std::string_view side;
  std::string_view kind;
};
// This order is also the order of the "sides" array in the answer.
constexpr ReplaySideKind kSides[] = {{"entry", strategy::kLongEntryKind}, {"exit", strategy::kLongExitKind}};

struct ExitDecision {
  std::string_view reason;
  std::size_t bars_before_exit;
};
// A signal or time exit is decided one bar before the exit bar, the others on the exit bar itself:
// for an exit at bar 30, "signal" gives 29 and "stop_loss" gives 30. Names must match exactly,
// including case.
constexpr ExitDecision kExitDecisions[] = {{"signal", 1},        {"time", 1},          {"stop_loss", 0},
                                           {"trailing_stop", 0}, {"take_profit", 0}, {"end_of_data", 0}};

using SeriesById = std::map<std::string, composition::Series, std::less<>>;

Result<Window> replay_window(const ReplayedTrade& trade, std::size_t candles) {
  // Later steps rely on these bounds. Entry bar 0 has no earlier bar for its decision, and
  // subtracting 1 would wrap around. An exit inside the data also means there is at least one
  // candle, so candles - 1 below is valid.
  if (trade.entry_bar == 0 || trade.exit_bar < trade.entry_bar || trade.exit_bar >= candles) {
    return fail("replay_trade", "This trade does not belong to this data. Run the backtest again.");
  }
  const std::size_t entry = trade.entry_bar;
  const std::size_t exit = trade.exit_bar;
  // The indices are unsigned, so the margin is compared before it is subtracted. A trade from 20
  // to 30 in 50 candles gives 8 to 42; one from 1 to 45 gives 0 to 49.
  const Window window{entry >= kReplayMarginCandles ? entry - kReplayMarginCandles : 0,
                      std::min(exit + kReplayMarginCandles, candles - 1)};
  // The limit applies to the window with its margins, not to the trade: 577 candles with 12 on
  // each side make 601 and are refused, while the same length at the start of the data can fit.
  if (window.last - window.first + 1 > kMaxReplayCandles) {
    return fail("replay_too_long", "This trade lasted " + std::to_string(exit - entry + 1) +
                                       " candles. A replay shows at most " + std::to_string(kMaxReplayCandles) +
                                       " with the candles around it.");
  }
  return window;
}

// Call it after replay_window, whose checks keep exit_bar at 1 or more, so the subtraction cannot
// wrap.
Result<std::size_t> exit_decision_bar(const ReplayedTrade& trade) {
  for (const ExitDecision& d : kExitDecisions)
    if (d.reason == trade.exit_reason) return trade.exit_bar - d.bars_before_exit;
  return fail("replay_trade", "Unknown exit reason " + trade.exit_reason + ".");
}

// Each candle is an array of open time, open, high, low and close, in that order; volume is left
// out.
Json replay_candles(const datasets::Dataset& dataset, const Window& window) {
  Json out = Json::array();
  for (std::size_t i = window.first; i <= window.last; ++i) {
    const datasets::Candle& c = dataset.candles[i];
    out.push_back(Json::array({c.open_time, c.open, c.high, c.low, c.close}));
  }
  return out;
}

// Appends the sources feeding `node_id`, by target port, then theirs, depth first; each once.
void collect_upstream_nodes(const strategy::GraphDocument& graph, std::string_view node_id, std::set<std::string>& visited,
                            std::vector<std::string>& list) {
  std::vector<const strategy::GraphEdge*> edges;
  for (const strategy::GraphEdge& e : graph.edges)
    if (e.target == node_id) edges.push_back(&e);
  // Sorting by port makes the row order independent of how the edges were added; the stable sort
  // keeps document order for edges into the same port.
  std::stable_sort(edges.begin(), edges.end(),
                   [](const strategy::GraphEdge* a, const strategy::GraphEdge* b) { return a->target_port < b->target_port; });
  std::vector<std::string> found;
  // Direct sources are marked and listed before any recursion, so both inputs of an AND precede
  // what feeds them. Marking also stops the walk if the graph has a cycle.
  for (const strategy::GraphEdge* e : edges)
    if (visited.insert(e->source).second) found.push_back(e->source);
  list.insert(list.end(), found.begin(), found.end());
  for (const std::string& source : found) collect_upstream_nodes(graph, source, visited, list);
}

// Keeps the official nodes the registry knows whose output is not candles.
void retain_official_series_nodes(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                  std::vector<std::string>& ids) {
  // Drops ids without a node, nodes of other families such as "strategy.", and unregistered kinds.
  // Candle outputs go too, because evaluate_side_nodes turns each requested value into a series.
  std::erase_if(ids, [&](const std::string& id) {
    const auto node = std::find_if(graph.nodes.begin(), graph.nodes.end(), [&](const strategy::GraphNode& n) { return n.id == id; });
    if (node == graph.nodes.end() || !node->kind.starts_with("official.")) return true;
    const auto definition = registry.get(node->kind);
    return !definition || (*definition)->output.shape == composition::Shape::candles;
  });
}

// Keeps the first place of each id. Repeats arise when two nodes of one side share sources, since
// side_node_ids starts a fresh visited set for each.
void remove_repeated_ids(std::vector<std::string>& ids) {
  std::set<std::string> seen;
  std::erase_if(ids, [&](const std::string& id) { return !seen.insert(id).second; });
}

std::vector<std::string> side_node_ids(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                       std::string_view kind) {
  std::vector<std::string> ids;
  for (const strategy::GraphNode& node : graph.nodes) {
    if (node.kind != kind) continue;
    std::set<std::string> visited;
    collect_upstream_nodes(graph, node.id, visited, ids);
  }
  retain_official_series_nodes(registry, graph, ids);
  remove_repeated_ids(ids);
  return ids;
}

Result<SeriesById> evaluate_side_nodes(const composition::Registry& registry, const strategy::GraphDocument& graph,
                                       const std::set<std::string>& ids, const datasets::Dataset& dataset,
                                       const strategy::WorldInputs* world) {
  // Nodes often share upstream steps; keying by id keeps one copy of each, so a shared price
  // source is not evaluated twice. The steps leave the map in id order, not in the order of the
  // edges.
  std::map<std::string, strategy::GraphStep, std::less<>> merged;
  for (const std::string& id : ids) {
    VELMAR_TRY(std::vector<strategy::GraphStep> steps, strategy::collect_upstream_steps(registry, graph, id));
    for (strategy::GraphStep& step : steps) merged.try_emplace(step.id, std::move(step));
  }
  std::vector<strategy::GraphStep> steps;
  for (auto& [id, step] : merged) steps.push_back(std::move(step));
  VELMAR_TRY(strategy::SourceBindings bindings, strategy::bind_dataset_sources(steps, dataset));
  VELMAR_TRY(strategy::RunGraphValues run,
             strategy::evaluate_run_graph(registry, steps, std::move(bindings), dataset, world,
                                          composition::InstanceIds(ids.begin(), ids.end())));
  SeriesById out;
  for (const std::string& id : ids) {
    const auto found = run.values.find(id);
    // A requested node without a value fails the whole replay, with the node's id as the message.
    if (found == run.values.end()) return fail("missing_output", id);
    // The value is moved out of the run, which works because a set names each id once.
    VELMAR_TRY(composition::Series series, std::move(found->second).into_series());
    out.emplace(id, std::move(series));
  }
  return out;
}

bool is_condition(const composition::Series& series) { return series.unit.is(composition::Unit::Kind::signal); }

Json replay_side(std::string_view side, std::vector<std::string> ids, const SeriesById& series,
                 const strategy::GraphDocument& graph, const datasets::Dataset& dataset, const Window& window,
                 const editor::KindLabels& labels) {
  // Values are cut by candle index, so a series on another timeframe or of another length would
  // not line up with the candles and gets no row. The unchecked find relies on the ids having been
  // evaluated beforehand.
  std::erase_if(ids, [&](const std::string& id) {
    const composition::Series& s = series.find(id)->second;
    return s.alignment.market().interval_seconds != dataset.manifest.spec.interval_seconds ||
           s.values.size() != dataset.candles.size();
  });
  // Partition before the cut, so that plain series give way to conditions when there are too many
  // rows. Stability keeps the upstream order within both groups.
  std::stable_partition(ids.begin(), ids.end(), [&](const std::string& id) { return is_condition(series.find(id)->second); });
  if (ids.size() > kMaxReplayRows) ids.resize(kMaxReplayRows);
  Json rows = Json::array();
  for (const std::string& id : ids) {
    const composition::Series& s = series.find(id)->second;
    // The end passed for the values is exclusive, hence last + 1, giving one value per replayed
    // candle.
    rows.push_back(Json{{"label", editor::node_label(graph, id, labels)},
                        {"node", id},
                        {"signal", is_condition(s)},
                        {"values", observations_value(s.values, window.first, window.last + 1)}});
  }
  return Json{{"rows", std::move(rows)}, {"side", side}};
}

Result<Json> replay_sides(const strategy::GraphDocument& graph, const strategy::WorldInputs* world, const datasets::Dataset& dataset,
                          const Window& window) {
  VELMAR_TRY(const composition::Registry* official, composition::official_registry());
  const composition::Registry& registry = *official;
  std::vector<std::vector<std::string>> side_ids;
  std::set<std::string> all_ids;
  for (const ReplaySideKind& s : kSides) {
    side_ids.push_back(side_node_ids(registry, graph, s.kind));
    all_ids.insert(side_ids.back().begin(), side_ids.back().end());
  }
  // With nothing to show on either side the answer is an empty array. If just one side has nodes,
  // both sides are listed and the other has empty rows.
  if (all_ids.empty()) return Json::array();
  VELMAR_TRY(const SeriesById series, evaluate_side_nodes(registry, graph, all_ids, dataset, world));
  const editor::KindLabels labels = editor::catalog_kind_labels();
  Json sides = Json::array();
  // Index k pairs each side with its ids, as side_ids was filled in the order of kSides.
  for (std::size_t k = 0; k < std::size(kSides); ++k)
    sides.push_back(replay_side(kSides[k].side, std::move(side_ids[k]), series, graph, dataset, window, labels));
  return sides;
}

}  // namespace

Result<Json> replay_trade(const strategy::GraphDocument* graph, const strategy::WorldInputs* world, const datasets::Dataset& dataset,
                          const ReplayedTrade& trade) {
  VELMAR_TRY(const Window window, replay_window(trade, dataset.candles.size()));
  VELMAR_TRY(const std::size_t exit_decision, exit_decision_bar(trade));
  Json sides = Json::array();
  if (graph != nullptr) {
    VELMAR_TRY(sides, replay_sides(*graph, world, dataset, window));
  }
  // Bar numbers count from the start of the dataset, not of the window: with "from" 8, entry bar
  // 20 is candles[12]. The entry decision bar can be computed because replay_window has refused
  // entry bar 0.
  return Json{{"candles", replay_candles(dataset, window)},
              {"entryBar", trade.entry_bar},
              {"entryDecisionBar", trade.entry_bar - 1},
              {"exitBar", trade.exit_bar},
              {"exitDecisionBar", exit_decision},
              {"exitReason", trade.exit_reason},
              {"formatVersion", 1},
              {"from", window.first},
              {"sides", std::move(sides)}};
}

}  // namespace velmar::runs
