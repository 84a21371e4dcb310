/*
 * Works out the stop loss and take profit levels of buys: what level a call sets, whether several
 * buys share it, whether a graph can hold it, and what the report says about it. A level is a
 * symbolic value tree, and most helpers walk it recursively through calculations, choices and
 * conditions. A level is first read from the call, then checked by a trial build that also drops
 * plain-number branches, and the resulting value and flag are what the report function expects. A
 * separate numeric test finds out whether a target is a fixed multiple of the stop distance.
 * Nothing is kept between calls; graph builders made here are thrown away.
 */
#include "mql5/lib/levels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "mql5/graph/arithmetic.hpp"
#include "mql5/graph/comparability.hpp"
#include "mql5/graph/graph_builder.hpp"
#include "mql5/lib/explanations.hpp"
#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/value_algebra.hpp"
#include "mql5/value/value_equality.hpp"

namespace velmar::mql5 {
namespace {

using C = SymbolicCond;
using S = SymbolicSeries;
using V = SymbolicValue;

constexpr std::string_view kHeldLevel =
    "VELMAR reads the level at the close of the candle that signals and keeps it for the whole trade, as the code "
    "does once the order is placed.";
// Added when the level contains a price of the candle still forming.
constexpr std::string_view kTickLevel =
    "The code reads it at the tick it buys. VELMAR reads it at the close of the candle that signals.";
constexpr std::string_view kNumberBranch =
    "Before the code first sets this level from candles it is a plain number, and a broker refuses an order with a "
    "stop there. VELMAR uses the value from candles.";

// Relative for ratios above 1 and absolute below: a ratio of 3 may vary by 3e-9, a ratio of 0.5 by
// 1e-9.
constexpr double kRatioTolerance = 0.000000001;

// Returns a reference into the call, so the call must outlive it.
const std::optional<TradeArg>& argument_of(const TradeCall& call, LevelSide side) {
  return side == LevelSide::stop ? call.stop : call.target;
}

// Keeps the markets in the order they are first met, without repeats.
void add_market(std::vector<SymbolArg>& markets, const SymbolArg& market) {
  if (std::ranges::none_of(markets, [&](const SymbolArg& m) { return text_arg_eq(m, market); })) {
    markets.push_back(market);
  }
}

// Declared ahead because values contain conditions and conditions contain values, so the
// collectors call each other.
void collect_value_markets(const V& value, std::vector<SymbolArg>& markets);

void collect_cond_markets(const C& cond, std::vector<SymbolArg>& markets) {
  if (const auto* comparison = cond.as<C::Compare>()) {
    collect_value_markets(comparison->left, markets);
    collect_value_markets(comparison->right, markets);
  } else if (const auto* negation = cond.as<C::Not>()) {
    collect_cond_markets(*negation->inner, markets);
  } else if (const std::vector<C>* members = cond.list_members()) {
    for (const C& member : *members) collect_cond_markets(member, markets);
  }
}

void collect_series_markets(const S& series, std::vector<SymbolArg>& markets) {
  // Candles-since and value-when series have no market of their own; theirs come from the
  // condition and value nested inside, which the branches below walk.
  if (const std::optional<SymbolArg> market = series_market(series)) add_market(markets, *market);
  if (const auto* since = series.as<S::CandlesSince>()) {
    collect_cond_markets(*since->cond, markets);
  } else if (const auto* when = series.as<S::ValueWhen>()) {
    collect_cond_markets(*when->cond, markets);
    collect_value_markets(*when->value, markets);
  }
}

void collect_value_markets(const V& value, std::vector<SymbolArg>& markets) {
  if (const auto* series = value.as<S>()) {
    collect_series_markets(*series, markets);
  } else if (const auto* calc = value.as<V::Calc>()) {
    collect_value_markets(calc->left(), markets);
    collect_value_markets(calc->right(), markets);
  } else if (const auto* choice = value.as<V::Select>()) {
    // The condition counts as well as both branches, since choosing a branch also reads its
    // market.
    collect_cond_markets(*choice->cond, markets);
    collect_value_markets(*choice->then_value, markets);
    collect_value_markets(*choice->else_value, markets);
  } else if (const auto* cond = value.as<V::Condition>()) {
    collect_cond_markets(*cond->cond, markets);
  }
}

// A level after the plain-number branches are removed, and whether a branch was removed anywhere
// in it.
struct Dropped {
  V value;
  bool number_branch = false;
};

// Choices between a number and a value from candles keep the value from candles.
Dropped drop_number_branches(const V& value) {
  if (const auto* calc = value.as<V::Calc>()) {
    Dropped left = drop_number_branches(calc->left());
    Dropped right = drop_number_branches(calc->right());
    return {binary_value(calc->op(), left.value, right.value), left.number_branch || right.number_branch};
  }
  if (const auto* choice = value.as<V::Select>()) {
    Dropped first = drop_number_branches(*choice->then_value);
    Dropped second = drop_number_branches(*choice->else_value);
    // Tested after both sides have been reduced, so a nested choice that shrinks to a value from
    // candles counts as one here.
    const bool first_number = first.value.is<V::Number>();
    const bool second_number = second.value.is<V::Number>();
    // When exactly one side is a number, the other side replaces the whole choice and the
    // condition goes with it: "c ? 0 : low - 5" becomes "low - 5" with the flag set. Two numbers,
    // or two values from candles, stay a choice.
    if (first_number != second_number) return {first_number ? second.value : first.value, true};
    return {select_value(*choice->cond, first.value, second.value), first.number_branch || second.number_branch};
  }
  return {value, false};
}

bool is_tick_price(const S& series) {
  // Shift 0 is the candle still forming, so its price stands for the price at the tick of the buy.
  const auto* price = series.as<S::Price>();
  return price != nullptr && price->shift == 0;
}

// Numbers, series, + − × ÷ and abs of those, and choices between two such values.
bool is_linear_level(const V& value) {
  if (value.is<V::Number>() || value.is<S>()) return true;
  if (const auto* calc = value.as<V::Calc>()) {
    const CalcOp op = calc->op();
    if (op == "abs") return is_linear_level(calc->left());
    // Products and quotients of two series pass as well, so this check alone does not make the
    // ratio constant; the samples decide that. It does guarantee that the evaluation below meets
    // no other kind of value.
    return (op == "+" || op == "-" || op == "*" || op == "/") && is_linear_level(calc->left()) &&
           is_linear_level(calc->right());
  }
  if (const auto* choice = value.as<V::Select>()) {
    return is_linear_level(*choice->then_value) && is_linear_level(*choice->else_value);
  }
  return false;
}

// The leaves' numbers at one sample point, and which branch of every choice is taken.
struct Sample {
  // Held by reference, so the list must outlive the sample. A series' position in it is its leaf
  // number.
  const std::vector<S>& leaves;
  std::size_t entry = 0;  // the leaf of the price the code buys at
  double s = 0.0;
  bool first_branch = true;

  [[nodiscard]] double leaf(std::size_t l) const {
    // The entry price is 1000 at s = 0 and grows by 37 a step. For s below 3 a low-numbered leaf
    // lies far under it: leaf 1 at s = 0 is 13. From s = 3 the leaves sit just under it: at s = 3
    // the entry is 1111 and leaf 1 is 1109.6. A ratio that depends on the size of the distance
    // therefore changes between the samples.
    if (l == entry) return 37.0 * s + 1000.0;
    const double position = static_cast<double>(l);
    if (s < 3.0) return (position + 1.0) * 7.0 * s + 3.0 * position + 10.0;
    return 37.0 * s + 1000.0 - 0.5 - 0.3 * position - 0.2 * s;
  }

  [[nodiscard]] std::optional<double> evaluate(const V& value) const {
    if (const auto* n = value.as<V::Number>()) return n->value;
    if (const auto* series = value.as<S>()) {
      // Target and stop look series up in the same list, so an equal series gets the same number
      // in both.
      const auto at = std::ranges::find_if(leaves, [&](const S& leaf) { return series_eq(leaf, *series); });
      return leaf(static_cast<std::size_t>(at - leaves.begin()));
    }
    // The condition is not evaluated. One flag steers the choices in both values, so target and
    // stop take the same side together.
    if (const auto* choice = value.as<V::Select>()) return evaluate(first_branch ? *choice->then_value : *choice->else_value);
    // Dereferenced without a check: the caller must have passed the value through is_linear_level,
    // which leaves a calculation as the last possible kind.
    const auto& calc = *value.as<V::Calc>();
    const std::optional<double> a = evaluate(calc.left());
    // Handled before the right operand is read, because abs uses just the left one.
    if (calc.op() == "abs") return a ? std::optional(std::fabs(*a)) : std::nullopt;
    const std::optional<double> b = evaluate(calc.right());
    if (!a || !b) return std::nullopt;
    if (calc.op() == "+") return *a + *b;
    if (calc.op() == "-") return *a - *b;
    if (calc.op() == "*") return *a * *b;
    // A division by zero gives no value, which makes the ratio search give up instead of going on
    // with infinity.
    if (*b == 0.0) return std::nullopt;
    return *a / *b;
  }
};

void add_leaves(const V& value, std::vector<S>& leaves) {
  for (const S& leaf : series_leaves(value)) {
    if (std::ranges::none_of(leaves, [&](const S& known) { return series_eq(known, leaf); })) leaves.push_back(leaf);
  }
}

}  // namespace

// Gives no level when the argument is absent, unset, or the plain number 0, which in MQL5 means
// that the order has no stop or target.
std::optional<CallLevel> call_level(const TradeCall& call, LevelSide side) {
  const std::optional<TradeArg>& argument = argument_of(call, side);
  if (!argument) return std::nullopt;
  // The value is taken under the call's own condition first, so the tests for unset and 0 see what
  // holds when the order is sent.
  V value = value_under_condition(argument->value, call.cond);
  if (value.is<V::Unset>()) return std::nullopt;
  if (const auto* n = value.as<V::Number>(); n != nullptr && n->value == 0.0) return std::nullopt;
  return CallLevel{std::move(value), argument->span};
}

// The buys share a level when each of them has one and the values are equal. If no buy has a
// level, or there are no buys, the default result is returned. With none, "low - 5" and "low - 5"
// the answer is different, because the first buy lacks the level, and the span is that of the
// second buy.
CommonLevel common_level(const std::vector<TradeCall>& kept_buys, LevelSide side) {
  std::vector<std::optional<CallLevel>> levels;
  levels.reserve(kept_buys.size());
  for (const TradeCall& buy : kept_buys) levels.push_back(call_level(buy, side));
  const auto first = std::ranges::find_if(levels, [](const auto& level) { return level.has_value(); });
  if (first == levels.end()) return {};
  // The early return above makes sure the list is not empty, so front() is valid.
  const bool shared = levels.front().has_value() && std::ranges::all_of(levels, [&](const auto& level) {
    return level && value_eq(level->value, levels.front()->value);
  });
  if (shared) return CommonLevel{CommonLevel::Kind::one, levels.front()->value, levels.front()->span};
  return CommonLevel{CommonLevel::Kind::different, V(), (*first)->span};
}

// Returns the first reason for refusing the level, or the level ready to build. The tests go from
// unknown values to foreign markets to the trial build, so the finding names the most basic
// obstacle.
LevelOutcome level_outcome(const SymbolicValue& value, const LevelContext& context) {
  if (const std::optional<UnknownReasons> obstacle = value_obstacle(value)) {
    const UnknownExplanation why = explain_unknown(*obstacle, true);
    return {finding_new(why.title, why.detail)};
  }
  // Checks the value before number branches are dropped. A choice between 0 and a low on the right
  // market is still refused if its condition reads another market.
  for (const SymbolArg& market : value_markets(value)) {
    if (text_arg_eq(market, context.market)) continue;
    return {finding_new("Another market", "This level reads " + describe_market(market) +
                                              ", besides the market the rest of the code reads. VELMAR runs one "
                                              "market per backtest.")};
  }
  Dropped dropped = drop_number_branches(value);
  // A throwaway builder: the build is tried for its error, and its nodes are not used.
  GraphBuilder trial(context.registry, context.timeframe);
  SeriesOutcome built = build_level(trial, dropped.value);
  if (!built) return {std::move(built).error()};
  return {LevelOutcome::Level{std::move(dropped.value), dropped.number_branch}};
}

std::optional<double> find_risk_ratio(const SymbolicValue& target, const SymbolicValue& stop) {
  if (!is_linear_level(target) || !is_linear_level(stop)) return std::nullopt;
  std::vector<S> leaves;
  add_leaves(target, leaves);
  add_leaves(stop, leaves);
  const auto entry = std::ranges::find_if(leaves, is_tick_price);
  if (entry == leaves.end()) return std::nullopt;
  // Two different prices of the forming candle would leave it open which one is the entry, so no
  // ratio is given.
  const bool one_tick_price = std::ranges::none_of(
      leaves, [&](const S& leaf) { return is_tick_price(leaf) && !series_eq(leaf, *entry); });
  if (!one_tick_price) return std::nullopt;
  const auto entry_leaf = static_cast<std::size_t>(entry - leaves.begin());

  std::optional<double> r0;
  // Six points with both sides of the choices make twelve samples, and a single one that fails or
  // disagrees ends the search.
  for (int s = 0; s < 6; ++s) {
    for (const bool first_branch : {true, false}) {
      const Sample sample{leaves, entry_leaf, static_cast<double>(s), first_branch};
      const std::optional<double> t = sample.evaluate(target);
      const std::optional<double> p = sample.evaluate(stop);
      if (!t || !p) return std::nullopt;
      const double e = sample.leaf(entry_leaf);
      // The stop must lie below the entry, as for a long trade. Written as a negation so that NaN
      // is refused too.
      if (!(e - *p > 0.0)) return std::nullopt;
      const double r = (*t - e) / (e - *p);
      if (!r0) {
        r0 = r;
      } else if (!(std::fabs(*r0 - r) <= std::max(std::fabs(*r0), 1.0) * kRatioTolerance)) {
        return std::nullopt;
      }
    }
  }
  // The loop has set r0 by now. A ratio of zero or less means a target at or below the entry.
  if (!std::isfinite(*r0) || *r0 <= 0.0) return std::nullopt;
  return r0;
}

// Expects the value and flag that level_outcome returned. A value that cannot be built adds no
// piece and reports nothing, so the refusal has to be reported by the caller.
void level_pieces(const LevelContext& context, PieceList& pieces, ByteSpan span, std::string_view label,
                  const SymbolicValue& value, bool number_branch) {
  GraphBuilder trial(context.registry, context.timeframe);
  const SeriesOutcome built = build_level(trial, value);
  if (!built) return;
  std::vector<std::string_view> sentences = {kHeldLevel};
  const std::vector<S> leaves = series_leaves(value);
  if (std::ranges::any_of(leaves, is_tick_price)) sentences.push_back(kTickLevel);
  if (number_branch) sentences.push_back(kNumberBranch);
  for (const std::string& note : built->notes) sentences.push_back(note);
  std::string detail;
  for (const std::string_view sentence : sentences) detail += (detail.empty() ? "" : " ") + std::string(sentence);
  // The held-level sentence is always present, so a second sentence of whatever kind makes the
  // verdict different, even when the build itself was exact.
  const Verdict verdict = built->different || sentences.size() > 1 ? Verdict::different : Verdict::exact;
  pieces.add_piece(verdict, PieceGroup::risk, span.start, span.end, std::string(label) + " at " + built->label,
                   detail);
}

std::string describe_market(const SymbolArg& market) {
  switch (market.kind()) {
    case SymbolArg::Kind::chart:
      return "the chart's market";
    case SymbolArg::Kind::named:
      return std::string(market.name());
    case SymbolArg::Kind::other:
      break;
  }
  return "a market the code chooses";
}

std::vector<SymbolArg> value_markets(const SymbolicValue& value) {
  std::vector<SymbolArg> markets;
  collect_value_markets(value, markets);
  return markets;
}

std::optional<SymbolArg> series_market(const SymbolicSeries& series) {
  // The last handler catches the kinds without a market of their own. A new series kind that
  // carries a symbol would also land there silently unless it gets its own line.
  return std::visit(internal::Overloaded{
                        [](const S::Price& p) { return std::optional(p.symbol); },
                        [](const S::IndicatorBuffer& b) { return std::optional(b.call->symbol); },
                        [](const S::Extreme& e) { return std::optional(e.symbol); },
                        [](const S::SessionExtreme& e) { return std::optional(e.symbol); },
                        [](const auto&) { return std::optional<SymbolArg>(); },
                    },
                    series.variant());
}

// Searches the whole first list before the second. Series without a market of their own are passed
// over, even when a condition nested in them reads the market.
std::optional<SymbolicSeries> first_series_on_market(const std::vector<SymbolicSeries>& first,
                                                     const std::vector<SymbolicSeries>& second,
                                                     const SymbolArg& market) {
  for (const std::vector<SymbolicSeries>* list : {&first, &second}) {
    for (const SymbolicSeries& series : *list) {
      const std::optional<SymbolArg> on = series_market(series);
      if (on && text_arg_eq(*on, market)) return series;
    }
  }
  return std::nullopt;
}

}  // namespace velmar::mql5
