/*
 * Turns symbolic conditions into nodes of the graph, each carried in a part with its label and
 * notes. build_condition picks the builder by the kind of condition, and the And and Or builders
 * call it again for their members, so nested conditions are built from the inside out. A
 * comparison is first reduced to a plan and then adjusted to the scale of the parts that stand for
 * its series; when that fails only because of arithmetic between series, both sides are built as
 * they stand. Operands are built before the node that refers to them, and a refusal normally
 * travels up unchanged through VELMAR_TRY.
 */
#include "mql5/graph/conditions.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <variant>

#include "mql5/graph/labels.hpp"
#include "mql5/graph/number_texts.hpp"
#include "mql5/graph/series_kinds.hpp"
#include "mql5/value/value_registry.hpp"

namespace velmar::mql5 {
namespace {

using C = SymbolicCond;
using S = SymbolicSeries;

// Besides naming the node to place, these are compared in join_parts to choose the word in the
// label and the outer parentheses.
constexpr std::string_view kAnd = "official.and@1";
constexpr std::string_view kOr = "official.or@1";
// Also used as a key: build_unnamed_comparison compares it with the title of a finding to decide
// whether to build both sides instead. It has to stay equal to the title explain_comparison gives,
// or that second attempt no longer happens.
constexpr std::string_view kArithmeticBetweenSeries = "Arithmetic between series";
constexpr std::string_view kCrossingNote =
    "VELMAR's crossing is strictly beyond now and at or before one candle earlier. The code draws the line between "
    "the two candles slightly differently.";

// An empty `node` marks an operator that has no value to place. "==" and "!=" therefore have to be
// split into halves or refused before a node is made; only their signs are used, in labels.
struct OperatorText {
  std::string_view node;
  std::string_view sign;
};
// By operator number: the node's `operator` value and the sign in labels.
constexpr std::array<OperatorText, 6> operator_texts = {{
    {"lt", "<"},
    {"lte", "<="},
    {"gt", ">"},
    {"gte", ">="},
    {"", "="},
    {"", "!="},
}};
const OperatorText& text_of(ComparisonOp op) { return operator_texts[static_cast<std::size_t>(op)]; }

// Ignores whether the comparison is strict. build_crossing uses it to notice that rescaling has
// turned the operator round.
bool is_greater(ComparisonOp op) { return op == ComparisonOp::gt || op == ComparisonOp::ge; }

std::string joined(std::string_view a, std::string_view b, std::string_view c) {
  return std::string(a) + " " + std::string(b) + " " + std::string(c);
}

// A part of a new node with the notes of both parts.
TranslatedPart combined(std::string node, const TranslatedPart& first, const TranslatedPart* second,
                        std::string label) {
  // `second` may be null for a node with one input. The result gets scale 1 and offset 0, since
  // what the inputs needed does not carry over to the outcome of a comparison.
  MergedNotes merged = merge_part_notes(first, second);
  return TranslatedPart{std::move(node), std::move(merged.notes), std::move(label), 1.0, 0.0, merged.different};
}

std::unexpected<FindingText> empty_condition() { return refused("An empty condition", ""); }

// False when neither side has a series. all_of is true for an empty list, so without the first
// test 5 == 5 would be taken for a clock comparison.
bool only_clock_parts(const SymbolicValue& left, const SymbolicValue& right) {
  std::vector<SymbolicSeries> leaves = series_leaves(left);
  std::vector<SymbolicSeries> more = series_leaves(right);
  leaves.insert(leaves.end(), more.begin(), more.end());
  return !leaves.empty() && std::ranges::all_of(leaves, [](const SymbolicSeries& s) { return s.is<S::TimePart>(); });
}

// "==" as ">=" and "<=" under And, "!=" as "<" or ">" under Or.
SeriesOutcome build_clock_equality(GraphBuilder& builder, ComparisonOp op, const SymbolicValue& left,
                                   const SymbolicValue& right) {
  const bool equal = op == ComparisonOp::eq;
  std::vector<TranslatedPart> parts;
  // hour == 9 becomes hour >= 9 and hour <= 9; hour != 9 becomes hour < 9 or hour > 9. Each half
  // is a comparison that has an operator value for its node.
  for (const ComparisonOp half : {equal ? ComparisonOp::ge : ComparisonOp::lt,
                                  equal ? ComparisonOp::le : ComparisonOp::gt}) {
    VELMAR_TRY(const Operand l, series_of_value(builder, left));
    VELMAR_TRY(const Operand r, series_of_value(builder, right));
    VELMAR_TRY(TranslatedPart part, build_constant_comparison(builder, half, l, r));
    parts.push_back(std::move(part));
  }
  VELMAR_TRY(const std::string left_text, operand_text(builder, left));
  VELMAR_TRY(const std::string right_text, operand_text(builder, right));
  // Two parts always go in here, so the optional is filled and can be dereferenced below without a
  // check.
  VELMAR_TRY(std::optional<TranslatedPart> joined_part, join_parts(builder, equal ? kAnd : kOr, parts));
  // Replaces the joined label of the two halves, so the reader sees "hour = 9" and not the pair it
  // was built from.
  joined_part->label = joined(left_text, text_of(op).sign, right_text);
  return *std::move(joined_part);
}

SeriesOutcome build_scaled(GraphBuilder& builder, const ComparisonPlan& plan, const ScaledComparison& scaled) {
  const std::string_view sign = text_of(scaled.op).sign;
  const std::string op_value(text_of(scaled.op).node);
  // The node gets the rescaled level while the label shows the constant of the plan. With scale 2
  // and offset 0, a constant of 70 is placed as level 35 and still labelled 70.
  if (!scaled.second) {
    VELMAR_TRY(std::string node,
               builder.place_node("official.compare_level@1", {{"operator", op_value}, {"level", scaled.level}},
                                  {{"series", scaled.first.node}}));
    return combined(std::move(node), scaled.first, nullptr,
                    joined(scaled.first.label, sign, format_number(plan.constant)));
  }
  VELMAR_TRY(std::string node, builder.place_node("official.compare@1", {{"operator", op_value}},
                                                  {{"left", scaled.first.node}, {"right", scaled.second->node}}));
  return combined(std::move(node), scaled.first, &*scaled.second,
                  joined(scaled.first.label, sign, scaled.second->label));
}

// Both sides built as they are, the calculation between series included.
SeriesOutcome build_sides(GraphBuilder& builder, ComparisonOp op, const SymbolicValue& left,
                          const SymbolicValue& right) {
  // Both sides are built before the operator is looked at, so a refusal from one of the operands
  // is reported ahead of the one for equals.
  VELMAR_TRY(const Operand l, series_of_value(builder, left));
  VELMAR_TRY(const Operand r, series_of_value(builder, right));
  if (op == ComparisonOp::eq || op == ComparisonOp::ne) return std::unexpected(equals_refusal());
  return build_constant_comparison(builder, op, l, r);
}

SeriesOutcome build_unnamed_comparison(GraphBuilder& builder, ComparisonOp op, const SymbolicValue& left,
                                       const SymbolicValue& right) {
  // Has to come before explain_comparison, which refuses "==" and "!=" and would leave clock
  // equality without a way to be built.
  if ((op == ComparisonOp::eq || op == ComparisonOp::ne) && only_clock_parts(left, right)) {
    return build_clock_equality(builder, op, left, right);
  }
  StepOutcome<ComparisonPlan> plan = explain_comparison(op, left, right);
  if (!plan) {
    if (plan.error().title == kArithmeticBetweenSeries) return build_sides(builder, op, left, right);
    return std::unexpected(std::move(plan).error());
  }
  // A plan can exist and still not fit, because the parts that stand for its two series may differ
  // in scale or offset. That refusal carries the arithmetic title and leads to build_sides as
  // well; other findings end the comparison.
  StepOutcome<ScaledComparison> scaled = build_arithmetic_check(builder, *plan);
  if (!scaled) {
    if (scaled.error().title == kArithmeticBetweenSeries) return build_sides(builder, op, left, right);
    return std::unexpected(std::move(scaled).error());
  }
  return build_scaled(builder, *plan, *scaled);
}

// ", 1 candle earlier" and the like when the left side is candles since a condition read back.
std::string candles_since_suffix(const SymbolicValue& left) {
  const auto* since = left.series_as<S::CandlesSince>();
  // A shift of 1 is the plain reading and gets no suffix. Shift 2 gives ", 1 candle earlier" and
  // shift 3 gives ", 2 candles earlier".
  if (since == nullptr || since->shift < 2) return "";
  const std::int64_t k = since->shift - 1;
  return ", " + std::to_string(k) + (k == 1 ? " candle earlier" : " candles earlier");
}

// Looks for crossings first and builds the remaining members one by one afterwards. Crossings
// therefore stand before the other members in the label, wherever they were written.
SeriesOutcome build_and(GraphBuilder& builder, const std::vector<SymbolicCond>& members) {
  const std::vector<std::optional<ComparisonPlan>> plans = normalize_members(members);
  std::vector<bool> used(members.size(), false);
  std::vector<TranslatedPart> parts;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // `j` runs over the whole list and not just the members after `i`, because crossing_pair takes
    // the present candle first and the earlier one second. The earlier comparison may be written
    // before or after the present one. `used` keeps a member from entering two crossings.
    for (std::size_t j = 0; j < members.size(); ++j) {
      if (i == j || used[i] || used[j] || !plans[i] || !plans[j]) continue;
      const CrossingResult crossing = crossing_pair(*plans[i], *plans[j]);
      if (crossing.direction == Crossing::none) continue;
      SeriesOutcome part = build_crossing(builder, *plans[i], crossing.direction, crossing.exact);
      // A crossing that cannot be built is dropped without an error. Both members stay unused, and
      // the loop below builds them as separate comparisons.
      if (!part) continue;
      parts.push_back(*std::move(part));
      used[i] = used[j] = true;
    }
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (used[i]) continue;
    VELMAR_TRY(TranslatedPart part, build_condition(builder, members[i]));
    parts.push_back(std::move(part));
  }
  VELMAR_TRY(std::optional<TranslatedPart> joined_part, join_parts(builder, kAnd, parts));
  if (!joined_part) return empty_condition();
  return *std::move(joined_part);
}

// Members are not paired into crossings here: a crossing needs both comparisons to hold, which Or
// does not ask for.
SeriesOutcome build_or(GraphBuilder& builder, const std::vector<SymbolicCond>& members) {
  std::vector<TranslatedPart> parts;
  for (const SymbolicCond& member : members) {
    VELMAR_TRY(TranslatedPart part, build_condition(builder, member));
    parts.push_back(std::move(part));
  }
  VELMAR_TRY(std::optional<TranslatedPart> joined_part, join_parts(builder, kOr, parts));
  if (!joined_part) return empty_condition();
  return *std::move(joined_part);
}

}  // namespace

SeriesOutcome build_condition(GraphBuilder& builder, const SymbolicCond& cond) {
  if (cond.is<C::Const>()) {
    return refused_series("A condition that does not depend on candles", "It is always true or always false.");
  }
  // The start of the comparison's span goes along as the id under which build_comparison looks up
  // a name.
  if (const auto* comparison = cond.as<C::Compare>()) {
    return build_comparison(builder, comparison->op, comparison->left, comparison->right, comparison->span.start);
  }
  if (const auto* all = cond.as<C::And>()) return build_and(builder, all->members);
  if (const auto* any = cond.as<C::Or>()) return build_or(builder, any->members);
  return refused_series("A condition VELMAR cannot follow", "Part of it cannot be built from candles.");
}

SeriesOutcome build_comparison(GraphBuilder& builder, ComparisonOp op, const SymbolicValue& left,
                               const SymbolicValue& right, std::int64_t id) {
  VELMAR_TRY(TranslatedPart part, build_unnamed_comparison(builder, op, left, right));
  // A name found for this id and operator replaces the label only; node and notes stay as built.
  // The lookup comes after the build, so a refused comparison returns before it.
  if (std::optional<std::string> name = value_registry_lookup(value_registry_access(), id, op)) {
    part.label = *std::move(name) + candles_since_suffix(left);
  }
  return part;
}

SeriesOutcome build_constant_comparison(GraphBuilder& builder, ComparisonOp op, const Operand& left,
                                        const Operand& right) {
  const double* lc = std::get_if<double>(&left);
  const double* rc = std::get_if<double>(&right);
  if (lc && rc) return refused_series("A comparison between constants", "It does not depend on candles.");
  // With the constant on the left the sides change places, and the operator with them: 70 < rsi is
  // built as rsi > 70.
  if (lc) return build_compare_level(builder, mirrored(op), *lc, std::get<TranslatedPart>(right));
  if (rc) return build_compare_level(builder, op, *rc, std::get<TranslatedPart>(left));
  const auto& l = std::get<TranslatedPart>(left);
  const auto& r = std::get<TranslatedPart>(right);
  VELMAR_TRY(std::string node, builder.place_node("official.compare@1", {{"operator", std::string(text_of(op).node)}},
                                                  {{"left", l.node}, {"right", r.node}}));
  return combined(std::move(node), l, &r, joined(l.label, text_of(op).sign, r.label));
}

// Precondition: `op` is not "==" or "!=", whose operator text is empty. The node receives the
// level rounded to millionths, the label the level as passed in.
SeriesOutcome build_compare_level(GraphBuilder& builder, ComparisonOp op, double level, const TranslatedPart& part) {
  VELMAR_TRY(std::string node, builder.place_node("official.compare_level@1",
                                                  {{"operator", std::string(text_of(op).node)},
                                                   {"level", round_to_millionths(level)}},
                                                  {{"series", part.node}}));
  return combined(std::move(node), part, nullptr, joined(part.label, text_of(op).sign, format_number(level)));
}

// Takes the label from a built operand, so the value passes through the builder again and can be
// refused here too.
StepOutcome<std::string> operand_text(GraphBuilder& builder, const SymbolicValue& value) {
  VELMAR_TRY(const Operand operand, series_of_value(builder, value));
  if (const double* c = std::get_if<double>(&operand)) return format_number(*c);
  return std::get<TranslatedPart>(operand).label;
}

// Chains the parts from the left through nodes with two inputs: a, b and c become (a AND b) AND c,
// with the label "a AND b AND c". A single part comes back unchanged without a new node, and an
// empty list gives an empty optional, which build_and and build_or turn into a refusal.
StepOutcome<std::optional<TranslatedPart>> join_parts(GraphBuilder& builder, std::string_view kind,
                                                      const std::vector<TranslatedPart>& parts) {
  if (parts.empty()) return std::optional<TranslatedPart>();
  const std::string_view word = kind == kAnd ? "AND" : "OR";
  TranslatedPart running = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const TranslatedPart& part = parts[i];
    VELMAR_TRY(std::string node, builder.place_node(kind, {}, {{"left", running.node}, {"right", part.node}}));
    // Judged by the text of the label, so a name that contains " AND " is put in parentheses as
    // well. An And joined on the right of an Or reads "x OR (a AND b)".
    const bool compound = part.label.find(" AND ") != std::string::npos || part.label.find(" OR ") != std::string::npos;
    std::string label = joined(running.label, word, compound ? "(" + part.label + ")" : part.label);
    running = combined(std::move(node), running, &part, std::move(label));
  }
  // The loop above puts no parentheses around the first part, so an Or brings its own. As the
  // first member of an And it then reads "(a OR b) AND c".
  if (kind == kOr && parts.size() >= 2) running.label = "(" + running.label + ")";
  return std::optional<TranslatedPart>(std::move(running));
}

StepOutcome<ScaledComparison> build_arithmetic_check(GraphBuilder& builder, const ComparisonPlan& plan) {
  VELMAR_TRY(TranslatedPart first, series_of_kind(builder, plan.first));
  if (!plan.second) {
    // Refused before the division below, which needs a scale other than 0.
    if (first.scale == 0.0) return refused_arithmetic("A comparison VELMAR cannot rescale");
    // The series of the plan equals scale * node + offset, so the level is solved for the node:
    // with scale 2, offset 10 and constant 70 it is (70 - 10) / 2 = 30. A negative scale reverses
    // the order of values, so the operator is mirrored with it.
    const double level = round_to_millionths((plan.constant - first.offset) / first.scale);
    const ComparisonOp op = first.scale > 0.0 ? plan.op : mirrored(plan.op);
    return ScaledComparison{std::move(first), std::nullopt, level, op};
  }
  VELMAR_TRY(TranslatedPart second, series_of_kind(builder, *plan.second));
  // Two nodes can stand in for their series only when both have the same positive scale and the
  // same offset; the order between them is then that of the series. Equal negative scales are
  // refused as well.
  if (first.scale != second.scale || first.scale <= 0.0 || first.offset != second.offset) {
    return refused_arithmetic(kArithmeticBetweenSeries);
  }
  return ScaledComparison{std::move(first), std::move(second), 0.0, plan.op};
}

// Takes only the plan of the present candle; the earlier comparison is already summed up in
// `direction` and `exact`, and the crossing node covers both candles.
SeriesOutcome build_crossing(GraphBuilder& builder, const ComparisonPlan& plan, Crossing direction, bool exact) {
  VELMAR_TRY(const ScaledComparison scaled, build_arithmetic_check(builder, plan));
  MergedNotes merged = merge_part_notes(scaled.first, scaled.second ? &*scaled.second : nullptr);
  TranslatedPart notes_holder{"", std::move(merged.notes), "", 1.0, 0.0, merged.different};
  if (!exact) notes_holder = add_difference_note(std::move(notes_holder), kCrossingNote);
  bool above = direction == Crossing::above;
  // The two differ only when a negative scale has mirrored the operator. The node's series then
  // moves opposite to the plan's, so crossing above becomes crossing below.
  if (is_greater(scaled.op) != is_greater(plan.op)) above = !above;
  const std::string_view word = above ? "crosses above" : "crosses below";
  std::string node;
  std::string label;
  if (!scaled.second) {
    VELMAR_TRY(node, builder.place_node(above ? "official.cross_above_level@1" : "official.cross_below_level@1",
                                        {{"level", scaled.level}}, {{"series", scaled.first.node}}));
    label = joined(scaled.first.label, word, format_number(plan.constant));
  } else {
    VELMAR_TRY(node, builder.place_node(above ? "official.cross_above@1" : "official.cross_below@1", {},
                                        {{"left", scaled.first.node}, {"right", scaled.second->node}}));
    label = joined(scaled.first.label, word, scaled.second->label);
  }
  notes_holder.node = std::move(node);
  notes_holder.label = std::move(label);
  return notes_holder;
}

}  // namespace velmar::mql5
