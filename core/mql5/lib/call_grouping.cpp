/*
 * Reduces the conditions of trade calls to what can be built as graph nodes, and explains the
 * calls for which nothing is left. for_each_leaf is the walk beneath the gathering, the candle
 * test and the reasons, while keep_buildable recurses by itself because it has to return a rebuilt
 * condition. group_calls runs keep_buildable over each call and splits the calls by whether a
 * constant came back. The outcomes map, keyed by source span, must be filled before group_calls,
 * since a comparison missing from it is treated as unbuilt.
 */
#include "mql5/lib/call_grouping.hpp"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "mql5/graph/labels.hpp"
#include "mql5/lib/explanations.hpp"
#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/internal/value_helpers.hpp"
#include "mql5/value/value_texts.hpp"
#include "mql5/value/value_walks.hpp"

namespace velmar::mql5 {
namespace {

using C = SymbolicCond;

constexpr std::size_t kMaxReasonTitles = 5;

// True when the reasons are exactly one, with this text.
bool only_reason(const UnknownReasons& reasons, std::string_view text) {
  const std::span<const UnknownReason> entries = reasons.entries();
  // A second entry fails the test, so an order check merged with some other cause is handled as an
  // ordinary unknown.
  return entries.size() == 1 && entries.front().text == text;
}

bool is_close(TradeCallKind kind) { return kind == TradeCallKind::close || kind == TradeCallKind::sell_to_close; }

// A test that limits the close to positions that are not buys, or to sells.
bool limits_to_other_side(const SymbolicCond& member) {
  // Only a Not directly around the unknown counts, and has_kind lets other reasons stand beside
  // the position test. Not of a sell test is no limit.
  if (const auto* negation = member.as<C::Not>()) {
    const auto* inner = negation->inner->as<C::Unknown>();
    return inner != nullptr && inner->reasons.has_kind(ReasonKind::position_is_buy);
  }
  const auto* unknown = member.as<C::Unknown>();
  return unknown != nullptr && unknown->reasons.has_kind(ReasonKind::position_is_sell);
}

}  // namespace

// A Const leads to no visit, and a Not is passed through silently, so the visitor cannot tell a
// negated leaf from a plain one.
void for_each_leaf(const SymbolicCond& cond, const std::function<void(const SymbolicCond&)>& visit) {
  if (cond.is<C::Compare>() || cond.is<C::Unknown>()) {
    visit(cond);
  } else if (const auto* negation = cond.as<C::Not>()) {
    for_each_leaf(*negation->inner, visit);
  } else if (const std::vector<SymbolicCond>* members = cond.list_members()) {
    for (const SymbolicCond& member : *members) for_each_leaf(member, visit);
  }
}

// Entries at the same span are merged over all calls made with the same map. A comparison reached
// by a buy and again by a close gives one entry with two comparisons, and in_buy stays true
// whichever came first.
void gather_span_leaves(const SymbolicCond& cond, bool in_buy, SpanMap& map) {
  for_each_leaf(cond, [&](const SymbolicCond& leaf) {
    if (const auto* comparison = leaf.as<C::Compare>()) {
      SpanLeaves& entry = map[key_of(comparison->span)];
      entry.comparisons.push_back(LeafComparison{comparison->left, comparison->right, comparison->op});
      entry.in_buy = entry.in_buy || in_buy;
    } else {
      // for_each_leaf visits Compare and Unknown leaves only, so the pointer is not null here.
      const auto& unknown = *leaf.as<C::Unknown>();
      SpanLeaves& entry = map[key_of(unknown.span)];
      entry.unknown = true;
      entry.reasons = merge_reasons(entry.reasons, unknown.reasons);
      entry.in_buy = entry.in_buy || in_buy;
    }
  });
}

std::vector<SpanKey> comparison_spans(const SymbolicCond& cond) {
  std::vector<SpanKey> spans;
  for_each_leaf(cond, [&](const SymbolicCond& leaf) {
    if (const auto* comparison = leaf.as<C::Compare>()) spans.push_back(key_of(comparison->span));
  });
  return spans;
}

bool reads_candles(const SymbolicCond& cond) {
  bool reads = false;
  for_each_leaf(cond, [&](const SymbolicCond& leaf) {
    if (const auto* comparison = leaf.as<C::Compare>()) {
      reads = reads || value_reads_series(comparison->left) || value_reads_series(comparison->right);
    }
  });
  return reads;
}

SymbolicCond keep_buildable(const SymbolicCond& cond, const ComparisonOutcomes& outcomes) {
  if (cond.is<C::Const>()) return cond;
  if (const auto* comparison = cond.as<C::Compare>()) {
    const auto outcome = outcomes.find(key_of(comparison->span));
    return outcome != outcomes.end() && outcome->second.has_value() ? cond : C::constant(true);
  }
  if (const auto* unknown = cond.as<C::Unknown>()) {
    // Only a check that is false when the order succeeds gives false. That makes an enclosing And
    // constant, and the call is then left out.
    return C::constant(!only_reason(unknown->reasons, texts::succeeds_so_false));
  }
  if (const auto* negation = cond.as<C::Not>()) {
    // The Not is decided here instead of negating the result for its inner part: an unknown from a
    // loop gives true, and negating that would turn a whole And false where the member should just
    // drop out.
    const auto* inner = negation->inner->as<C::Unknown>();
    return C::constant(inner == nullptr || !only_reason(inner->reasons, texts::succeeds_so_true));
  }
  const std::vector<SymbolicCond>& members = *cond.list_members();
  // True drops out of an And but decides an Or. With span 1 built and span 2 refused, 1 And 2
  // becomes 1, while 1 Or 2 becomes true.
  return combine_conditions(
      internal::map_members(members, [&](const SymbolicCond& m) { return keep_buildable(m, outcomes); }),
      internal::list_kind(cond));
}

CallGroup group_calls(const std::vector<TradeCall>& calls, const ComparisonOutcomes& outcomes) {
  CallGroup group;
  std::vector<SymbolicCond> kept_conditions;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SymbolicCond kept = keep_buildable(calls[i].cond, outcomes);
    // Either constant sends the call away. A constant true kept here would swallow every other
    // condition in the Or below.
    if (kept.is<C::Const>()) {
      group.left_out.push_back(i);
    } else {
      group.kept.push_back(i);
      kept_conditions.push_back(std::move(kept));
    }
  }
  // With nothing kept, joined stays at its default of constant true, so a caller has to look at
  // kept before using it as a condition.
  if (!kept_conditions.empty()) group.joined = combine_conditions(std::move(kept_conditions), ListKind::or_);
  return group;
}

std::string left_out_reason(const TradeCall& call, const ComparisonOutcomes& outcomes, bool is_buy) {
  std::vector<std::string> titles;
  const auto add = [&](std::string title) {
    // The linear search keeps the titles in the order they are met, which decides which five
    // survive the cut.
    if (std::ranges::find(titles, title) == titles.end()) titles.push_back(std::move(title));
  };
  for_each_leaf(call.cond, [&](const SymbolicCond& leaf) {
    if (const auto* comparison = leaf.as<C::Compare>()) {
      const auto outcome = outcomes.find(key_of(comparison->span));
      if (outcome != outcomes.end() && !outcome->second.has_value()) add(outcome->second.error().title);
      return;
    }
    const UnknownExplanation why = explain_unknown(leaf.as<C::Unknown>()->reasons, is_buy);
    // A verdict of ignored or different gives no title, so a call held back only by a new-candle
    // check ends in the sentence about nothing on the way.
    if (why.verdict == Verdict::unsupported) add(why.title);
  });
  if (titles.empty()) return "Nothing on the way to it can be built from candles.";
  if (titles.size() > kMaxReasonTitles) titles.resize(kMaxReasonTitles);
  std::string sentence = "On the way to it: ";
  const std::vector<std::string> lowered = lowercase_first(titles);
  for (std::size_t i = 0; i < lowered.size(); ++i) sentence += (i == 0 ? "" : ", ") + lowered[i];
  return sentence + ".";
}

bool close_is_exit(const TradeCall& call) {
  if (!is_close(call.kind)) return false;
  // Only the direct members of the top And are tested. A sell test inside an Or, as in a And (sell
  // Or b), still leaves the close an exit.
  if (const auto* all = call.cond.as<C::And>()) return std::ranges::none_of(all->members, limits_to_other_side);
  return !limits_to_other_side(call.cond);
}

// Each position has to be a valid index into calls, as the kept and left_out lists of a group made
// from the same vector are.
std::vector<TradeCall> calls_at(const std::vector<TradeCall>& calls, const std::vector<std::size_t>& positions) {
  std::vector<TradeCall> picked;
  picked.reserve(positions.size());
  for (const std::size_t i : positions) picked.push_back(calls[i]);
  return picked;
}

}  // namespace velmar::mql5
