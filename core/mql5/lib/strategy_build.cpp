#include "mql5/lib/strategy_build.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mql5/graph/arithmetic.hpp"
#include "mql5/graph/comparability.hpp"
#include "mql5/graph/conditions.hpp"
#include "mql5/graph/graph_builder.hpp"
#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/value_equality.hpp"
#include "strategy/strategy_nodes.hpp"

namespace velmar::mql5 {
namespace {

using S = SymbolicSeries;

struct MarketCount {
  SymbolArg market;
  std::uint64_t count = 0;
};

// The market most series of the buildable comparisons read; the one that sorts last among equal
// counts, the chart's without any.
SymbolArg main_market_of(const SpanMap& spans) {
  std::vector<MarketCount> counts;
  for (const auto& [span, leaves] : spans) {
    if (leaves.unknown) continue;
    for (const LeafComparison& c : leaves.comparisons) {
      for (const SymbolicValue* side : {&c.left, &c.right}) {
        for (const S& series : series_leaves(*side)) {
          const std::optional<SymbolArg> market = series_market(series);
          if (!market) continue;
          const auto known = std::ranges::find_if(counts, [&](const MarketCount& m) { return text_arg_eq(m.market, *market); });
          if (known != counts.end()) {
            ++known->count;
          } else {
            counts.push_back(MarketCount{*market, 1});
          }
        }
      }
    }
  }
  if (counts.empty()) return SymbolArg::chart();
  const MarketCount* best = &counts.front();
  for (const MarketCount& m : counts) {
    if (m.count > best->count || (m.count == best->count && m.market > best->market)) best = &m;
  }
  return best->market;
}

// The first market of the comparison other than the main one, or none.
std::optional<SymbolArg> other_market(const LeafComparison& c, const SymbolArg& main) {
  for (const SymbolicValue* side : {&c.left, &c.right}) {
    for (const SymbolArg& market : value_markets(*side)) {
      if (!text_arg_eq(market, main)) return market;
    }
  }
  return std::nullopt;
}

TimeframeArg run_timeframe_of(const SpanMap& spans, const SymbolArg& main) {
  std::vector<TimeframeArg> met;
  for (const auto& [span, leaves] : spans) {
    if (leaves.unknown) continue;
    for (const LeafComparison& c : leaves.comparisons) {
      if (other_market(c, main)) continue;
      for (const SymbolicValue* side : {&c.left, &c.right}) {
        for (const S& series : series_leaves(*side)) {
          const std::optional<TimeframeArg> timeframe = series_timeframe(series);
          if (!timeframe) continue;
          if (std::ranges::none_of(met, [&](const TimeframeArg& t) { return timeframe_arg_eq(t, *timeframe); })) {
            met.push_back(*timeframe);
          }
        }
      }
    }
  }
  if (met.empty()) return TimeframeArg::chart();
  if (met.size() == 1) return met.front();
  const auto is_chart = [](const TimeframeArg& t) { return t.kind() == TimeframeArg::Kind::chart; };
  if (std::ranges::any_of(met, is_chart)) return TimeframeArg::chart();
  const TimeframeArg* smallest = nullptr;
  for (const TimeframeArg& t : met) {
    if (t.kind() == TimeframeArg::Kind::minutes && (smallest == nullptr || t.minutes() < smallest->minutes())) {
      smallest = &t;
    }
  }
  return smallest != nullptr ? *smallest : TimeframeArg::chart();
}

void add_indicator_lines(const LeafComparison& c, std::vector<IndicatorLine>& lines) {
  for (const SymbolicValue* side : {&c.left, &c.right}) {
    for (const S& series : series_leaves(*side)) {
      if (const auto* line = series.as<S::IndicatorBuffer>()) lines.push_back(IndicatorLine{line->call, line->buffer});
    }
  }
}

bool same_comparison(const LeafComparison& a, const LeafComparison& b) {
  return a.op == b.op && value_eq(a.left, b.left) && value_eq(a.right, b.right);
}

std::uint64_t sides_size(const LeafComparison& c) { return value_size(c.left) + value_size(c.right); }

// Each comparison alone on a scratch builder; per span the first outcome, replaced by a later
// refusal, or by a later built comparison of larger sides while no refusal is kept.
void translate_comparisons(const composition::Registry& registry, StrategyBuild& built) {
  for (const auto& [span, leaves] : built.first_spans) {
    if (leaves.unknown) continue;
    std::optional<std::uint64_t> kept_size;
    for (std::size_t k = 0; k < leaves.comparisons.size(); ++k) {
      const LeafComparison& c = leaves.comparisons[k];
      add_indicator_lines(c, built.indicator_lines);
      // An equal comparison met on another path has the same outcome, which changes nothing.
      const auto earlier = leaves.comparisons.begin() + static_cast<std::ptrdiff_t>(k);
      if (std::any_of(leaves.comparisons.begin(), earlier, [&](const LeafComparison& e) { return same_comparison(e, c); })) {
        continue;
      }
      SeriesOutcome outcome;
      if (const std::optional<SymbolArg> other = other_market(c, built.main_market)) {
        outcome = refused("Another market", "This comparison reads " + describe_market(*other) +
                                                ", besides the market the rest of the code reads. VELMAR runs one "
                                                "market per backtest, so it is left out.");
      } else {
        GraphBuilder scratch(registry, built.run_timeframe);
        outcome = build_comparison(scratch, c.op, c.left, c.right, span.start);
      }
      const auto kept = built.outcomes.find(span);
      if (kept == built.outcomes.end()) {
        if (outcome) kept_size = sides_size(c);
        built.outcomes.emplace(span, std::move(outcome));
      } else if (kept->second.has_value() && (!outcome || sides_size(c) > *kept_size)) {
        if (outcome) kept_size = sides_size(c);
        kept->second = std::move(outcome);
      }
    }
  }
}

// The daily limit every kept buy waits for, when they all wait for the same one.
std::optional<DayEntryLimit> common_day_limit(const StrategyBuild& built) {
  const std::vector<std::size_t>& kept = built.entry_group.kept;
  if (kept.empty()) return std::nullopt;
  const std::optional<DayEntryLimit>& first = built.buy_limits[kept.front()];
  if (!first) return std::nullopt;
  for (const std::size_t i : kept) {
    const std::optional<DayEntryLimit>& limit = built.buy_limits[i];
    if (!limit || limit->entries != first->entries) return std::nullopt;
  }
  return first;
}

void decide_levels(const composition::Registry& registry, StrategyBuild& built) {
  const std::vector<TradeCall> kept = calls_at(built.buys, built.entry_group.kept);
  const LevelContext context{registry, built.run_timeframe, built.main_market};
  built.stop_level = common_level(kept, LevelSide::stop);
  if (built.stop_level.kind == CommonLevel::Kind::one) built.stop = level_outcome(built.stop_level.value, context);
  built.target_level = common_level(kept, LevelSide::target);
  if (built.target_level.kind == CommonLevel::Kind::one) {
    std::optional<double> ratio;
    if (std::holds_alternative<LevelOutcome::Level>(built.stop.outcome)) {
      ratio = find_risk_ratio(built.target_level.value, built.stop_level.value);
    }
    built.target = ratio ? LevelOutcome{LevelOutcome::RiskMultiple{*ratio}}
                         : level_outcome(built.target_level.value, context);
  }
  built.day_limit = common_day_limit(built);
}

// The level's node for the Long entry's port, when it builds.
void add_level_input(GraphBuilder& builder, const LevelOutcome& outcome, std::string_view port, NodeInputs& inputs) {
  const auto* level = std::get_if<LevelOutcome::Level>(&outcome.outcome);
  if (level == nullptr) return;
  if (SeriesOutcome part = build_level(builder, level->value)) inputs.emplace_back(std::string(port), part->node);
}

void place_long_entry(GraphBuilder& builder, const StrategyBuild& built, const TranslatedPart& signal) {
  double take_profit_r = 0.0;
  if (const auto* multiple = std::get_if<LevelOutcome::RiskMultiple>(&built.target.outcome)) {
    take_profit_r = std::round(multiple->ratio * 100.0) / 100.0;
  }
  const double max_entries = built.day_limit ? static_cast<double>(built.day_limit->entries) : 0.0;
  const NodeParams params = {
      {"stop_loss_pct", 0.0},  {"trailing_stop_pct", 0.0},          {"take_profit_pct", 0.0},
      {"take_profit_r", take_profit_r}, {"time_exit_bars", 0.0},   {"max_entries_per_day", max_entries},
      {"day_utc_offset", 0.0}, {"position_size_pct", 100.0},
  };
  NodeInputs inputs = {{"signal", signal.node}};
  add_level_input(builder, built.stop, "stop", inputs);
  add_level_input(builder, built.target, "target", inputs);
  (void)builder.place_node(strategy::kLongEntryKind, params, inputs);
}

void build_graph(const composition::Registry& registry, StrategyBuild& built) {
  const SymbolicCond& entry = built.entry_group.joined;
  const bool candles = reads_candles(entry);
  built.entry_reads_candles = candles || entry.is<SymbolicCond::Const>();
  if (!candles || entry.is<SymbolicCond::Const>()) return;
  GraphBuilder builder(registry, built.run_timeframe);
  const SeriesOutcome signal = build_condition(builder, entry);
  if (!signal) return;
  place_long_entry(builder, built, *signal);
  const SymbolicCond& exit = built.exit_group.joined;
  if (!exit.is<SymbolicCond::Const>()) {
    if (const SeriesOutcome exit_part = build_condition(builder, exit)) {
      (void)builder.place_node(strategy::kLongExitKind, {}, {{"signal", exit_part->node}});
      built.exit_label = exit_part->label;
    }
  }
  built.entry_label = signal->label;
  built.graph = std::move(builder).finish();
}

}  // namespace

StrategyBuild build_strategy(const composition::Registry& registry, const ExpertRun& run) {
  StrategyBuild built;
  built.buys = day_limits_of_buys(run.trade_calls, built.buy_limits);
  for (const TradeCall& call : run.trade_calls) {
    if (close_is_exit(call)) built.closes.push_back(call);
  }
  for (const TradeCall& buy : built.buys) gather_span_leaves(buy.cond, true, built.first_spans);
  for (const TradeCall& close : built.closes) gather_span_leaves(close.cond, false, built.first_spans);
  built.main_market = main_market_of(built.first_spans);
  built.run_timeframe = run_timeframe_of(built.first_spans, built.main_market);
  translate_comparisons(registry, built);
  built.entry_group = group_calls(built.buys, built.outcomes);
  built.exit_group = group_calls(built.closes, built.outcomes);
  decide_levels(registry, built);
  build_graph(registry, built);
  return built;
}

std::vector<TradeCall> buys_in_view(const StrategyBuild& built) {
  if (built.entry_group.kept.empty()) return built.buys;
  return calls_at(built.buys, built.entry_group.kept);
}

std::optional<TimeframeArg> series_timeframe(const SymbolicSeries& series) {
  return std::visit(internal::Overloaded{
                        [](const S::Price& p) { return std::optional(p.timeframe); },
                        [](const S::IndicatorBuffer& b) { return std::optional(b.call->timeframe); },
                        [](const S::Extreme& e) { return std::optional(e.timeframe); },
                        [](const S::SessionExtreme& e) { return std::optional(e.timeframe); },
                        [](const auto&) { return std::optional<TimeframeArg>(); },
                    },
                    series.variant());
}

}  // namespace velmar::mql5
