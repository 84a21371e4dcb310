/*
 * Turns a symbolic value into graph nodes by walking its calculation tree from the leaves up. Each
 * step receives operands that are either plain numbers or parts carried by a node: two numbers are
 * folded, a number with a series becomes a multiply or add node, and two series become a two-input
 * node. A refusal at any depth ends the walk and is handed up, but nodes placed before it stay in
 * the builder. Scale and offset are applied as soon as a series is made, so the arithmetic above
 * can work on the node alone. Level building runs the same walk and then checks the unit of the
 * result.
 */
#include "mql5/graph/arithmetic.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "mql5/graph/labels.hpp"
#include "mql5/graph/number_texts.hpp"
#include "mql5/graph/series_kinds.hpp"
#include "mql5/value/internal/value_helpers.hpp"

namespace velmar::mql5 {
namespace {

// Calculations the run records that have no node, by the words of their refusal.
struct Unbuilt {
  std::string_view name;
  std::string_view what;
};
// Looked up by name once the supported operations are ruled out. The words become the start of a
// refusal title, as in "Rounding of a series".
constexpr std::array<Unbuilt, 7> unbuilt_calculations = {{
    {"max", "The larger of two values"},
    {"min", "The smaller of two values"},
    {"pow", "A power"},
    {"sqrt", "A square root"},
    {"ceil", "Rounding"},
    {"round", "Rounding"},
    {"floor", "Rounding"},
}};

std::unexpected<FindingText> no_calculation_node(std::string_view what) {
  return refused(std::string(what) + " of a series",
                 "VELMAR's arithmetic nodes add, subtract, multiply, divide and take the absolute value. This "
                 "calculation has no node yet.");
}

// Widens a series result to an operand result, keeping a refusal as it is.
OperandOutcome as_operand(SeriesOutcome part) {
  if (!part) return std::unexpected(std::move(part).error());
  return Operand(*std::move(part));
}

// The node of an arithmetic kind between two series; notes of the left, then the right's new ones.
OperandOutcome between_series(GraphBuilder& builder, std::string_view kind, const TranslatedPart& left,
                              const TranslatedPart& right, std::string label) {
  // Only the nodes are wired, so both parts must already have scale 1 and offset 0; the result is
  // given those values afresh.
  VELMAR_TRY(std::string node, builder.place_node(kind, {}, {{"left", left.node}, {"right", right.node}}));
  MergedNotes merged = merge_part_notes(left, &right);
  return Operand(
      TranslatedPart{std::move(node), std::move(merged.notes), std::move(label), 1.0, 0.0, merged.different});
}

// Takes one operand; the second one that a calculation carries is ignored.
OperandOutcome absolute(GraphBuilder& builder, const Operand& left) {
  if (const double* c = std::get_if<double>(&left)) return Operand(std::fabs(*c));
  TranslatedPart part = std::get<TranslatedPart>(left);
  VELMAR_TRY(part.node, builder.place_node("official.absolute@1", {}, {{"series", part.node}}));
  part.label = "|" + part.label + "|";
  return Operand(std::move(part));
}

// A number on either side ends up as the factor, so 2 * close and close * 2 both give "close * 2".
// The pointer to the number stays valid because only the other operand is moved from.
OperandOutcome product(GraphBuilder& builder, Operand left, Operand right) {
  const double* lc = std::get_if<double>(&left);
  const double* rc = std::get_if<double>(&right);
  if (lc && rc) return Operand(*lc * *rc);
  if (lc) return as_operand(build_multiply_by(builder, std::get<TranslatedPart>(std::move(right)), *lc));
  if (rc) return as_operand(build_multiply_by(builder, std::get<TranslatedPart>(std::move(left)), *rc));
  const auto& l = std::get<TranslatedPart>(left);
  const auto& r = std::get<TranslatedPart>(right);
  return between_series(builder, "official.multiply@1", l, r, bracket_label(l.label) + " * " + bracket_label(r.label));
}

OperandOutcome sum(GraphBuilder& builder, Operand left, Operand right) {
  const double* lc = std::get_if<double>(&left);
  const double* rc = std::get_if<double>(&right);
  if (lc && rc) return Operand(*lc + *rc);
  if (lc) return as_operand(build_add_number(builder, std::get<TranslatedPart>(std::move(right)), *lc));
  if (rc) return as_operand(build_add_number(builder, std::get<TranslatedPart>(std::move(left)), *rc));
  const auto& l = std::get<TranslatedPart>(left);
  const auto& r = std::get<TranslatedPart>(right);
  // No brackets are needed around the right side: close + (high - low) equals close + high - low.
  return between_series(builder, "official.add@1", l, r, l.label + " + " + r.label);
}

OperandOutcome difference(GraphBuilder& builder, Operand left, Operand right) {
  const double* lc = std::get_if<double>(&left);
  const double* rc = std::get_if<double>(&right);
  if (lc && rc) return Operand(*lc - *rc);
  if (lc) {
    // A number minus a series is built as the series times -1 plus the number: 10 - close becomes
    // "close * -1 + 10", two nodes.
    VELMAR_TRY(TranslatedPart negated, build_multiply_by(builder, std::get<TranslatedPart>(std::move(right)), -1.0));
    return as_operand(build_add_number(builder, std::move(negated), *lc));
  }
  // Subtracting a number is adding its negative, so close - 0.5 gets the amount -0.5, which the
  // label shows as "close - 0.5".
  if (rc) return as_operand(build_add_number(builder, std::get<TranslatedPart>(std::move(left)), -*rc));
  const auto& l = std::get<TranslatedPart>(left);
  const auto& r = std::get<TranslatedPart>(right);
  // The right side is bracketed because the minus applies to all of it, as in "close - (high -
  // low)". The left side reads the same without brackets.
  return between_series(builder, "official.subtract@1", l, r, l.label + " - " + bracket_label(r.label));
}

OperandOutcome quotient(GraphBuilder& builder, Operand left, Operand right) {
  const double* lc = std::get_if<double>(&left);
  const double* rc = std::get_if<double>(&right);
  // Must come before the folding and the reciprocal below, which would otherwise divide by zero.
  // It also refuses 1 / 0, where both sides are numbers.
  if (rc && *rc == 0.0) return no_calculation_node("A calculation");
  if (lc && rc) return Operand(*lc / *rc);
  if (lc) {
    return refused("A number divided by a series",
                   "VELMAR divides a series by a number or by another series, not a number by a series.");
  }
  if (rc) {
    auto& part = std::get<TranslatedPart>(left);
    // The label is made before the part is moved away, and it shows the divisor the code wrote.
    // Dividing by 3 multiplies by 0.333333, yet the label stays "close / 3" instead of "close *
    // 0.333333".
    std::string label = bracket_label(part.label) + " / " + format_number(*rc);
    VELMAR_TRY(TranslatedPart scaled, build_multiply_by(builder, std::move(part), 1.0 / *rc));
    scaled.label = std::move(label);
    return Operand(std::move(scaled));
  }
  const auto& l = std::get<TranslatedPart>(left);
  const auto& r = std::get<TranslatedPart>(right);
  return between_series(builder, "official.divide@1", l, r, bracket_label(l.label) + " / " + bracket_label(r.label));
}

}  // namespace

OperandOutcome series_of_value(GraphBuilder& builder, const SymbolicValue& value) {
  // Numbers and truth values end here without a node, which lets the calculations above them fold.
  if (const std::optional<double> number = internal::plain_number(value)) return Operand(*number);
  if (const auto* series = value.as<SymbolicSeries>()) {
    VELMAR_TRY(TranslatedPart part, series_of_kind(builder, *series));
    // The kind may come with a scale and an offset still pending; they are turned into nodes now
    // because the arithmetic further up does not look at them.
    return as_operand(apply_scale_offset(builder, std::move(part)));
  }
  if (const auto* calc = value.as<SymbolicValue::Calc>()) {
    // The left side is built first, so its nodes are already in the builder if the right side is
    // then refused.
    VELMAR_TRY(Operand left, series_of_value(builder, calc->left()));
    VELMAR_TRY(Operand right, series_of_value(builder, calc->right()));
    return build_calculation(builder, calc->op().text(), std::move(left), std::move(right));
  }
  return refused("A value VELMAR cannot compare", "It is not a price, an indicator value, the clock or a number.");
}

OperandOutcome build_calculation(GraphBuilder& builder, std::string_view name, Operand left, Operand right) {
  if (name == "abs") return absolute(builder, left);
  if (name == "*") return product(builder, std::move(left), std::move(right));
  if (name == "+") return sum(builder, std::move(left), std::move(right));
  if (name == "-") return difference(builder, std::move(left), std::move(right));
  if (name == "/") return quotient(builder, std::move(left), std::move(right));
  const auto* unbuilt = std::ranges::find(unbuilt_calculations, name, &Unbuilt::name);
  // A name missing from the table, such as "%", still gets a refusal, with the general wording.
  return no_calculation_node(unbuilt != unbuilt_calculations.end() ? unbuilt->what : "A calculation");
}

SeriesOutcome build_multiply_by(GraphBuilder& builder, TranslatedPart part, double factor) {
  // The test is on the exact factor before rounding. The part is returned as it came, with no
  // node, no note and no change of label.
  if (factor == 1.0) return part;
  VELMAR_TRY(const PreciseNumber rounded, check_precision(factor, "factors"));
  VELMAR_TRY(part.node,
             builder.place_node("official.multiply_by@1", {{"factor", rounded.value}}, {{"series", part.node}}));
  // The label shows the factor the node really uses. The old label is bracketed so that "high -
  // low" becomes "(high - low) * 2".
  part.label = bracket_label(part.label) + " * " + format_number(rounded.value);
  if (rounded.note) return add_difference_note(std::move(part), *rounded.note);
  return part;
}

SeriesOutcome build_add_number(GraphBuilder& builder, TranslatedPart part, double amount) {
  if (amount == 0.0) return part;
  VELMAR_TRY(const PreciseNumber rounded, check_precision(amount, "amounts"));
  VELMAR_TRY(part.node,
             builder.place_node("official.add_number@1", {{"amount", rounded.value}}, {{"series", part.node}}));
  // The sign is written as the operator and the number without it, so -0.5 reads " - 0.5" and not
  // " + -0.5".
  part.label += (rounded.value >= 0.0 ? " + " : " - ") + format_number(std::fabs(rounded.value));
  if (rounded.note) return add_difference_note(std::move(part), *rounded.note);
  return part;
}

SeriesOutcome apply_scale_offset(GraphBuilder& builder, TranslatedPart part) {
  // Both values are taken out and reset before any node is made, so applying this again to the
  // answer adds nothing.
  const double scale = std::exchange(part.scale, 1.0);
  const double offset = std::exchange(part.offset, 0.0);
  // The scale must come before the offset: scale 0.5 and offset 100 mean value * 0.5 + 100, and
  // the other order would halve the 100 as well.
  if (scale != 1.0) {
    VELMAR_TRY(part, build_multiply_by(builder, std::move(part), scale));
  }
  if (offset != 0.0) {
    VELMAR_TRY(part, build_add_number(builder, std::move(part), offset));
  }
  return part;
}

SeriesOutcome build_level(GraphBuilder& builder, const SymbolicValue& value) {
  // Checked first and through the whole value, since a choice may sit deep in a calculation. Left
  // to series_of_value, it would get the general "cannot compare" refusal instead of this
  // explanation.
  if (contains_select(value)) {
    return refused_series("A level chosen between two prices",
                          "The code picks this price from two with a condition, such as the larger of two targets. "
                          "VELMAR's level is one price, so it is not carried over.");
  }
  VELMAR_TRY(Operand operand, series_of_value(builder, value));
  auto* part = std::get_if<TranslatedPart>(&operand);
  // The whole value folded to a number, so there is no node whose unit could be checked.
  if (part == nullptr) {
    return refused_series("A price written as a number",
                          "VELMAR's levels come from candles. A fixed price in the code is not carried over.");
  }
  // The unit is read from the finished node, so it reflects the whole calculation: close minus an
  // amount passes, while close / open does not. A node with no known unit is refused as well.
  const composition::Unit* unit = builder.unit_of(part->node);
  if (unit == nullptr || !unit->is(composition::Unit::Kind::price)) {
    return refused_series("A level that is not a price",
                          "Stop level and target level take prices, such as a session low or a close minus an amount.");
  }
  return std::move(*part);
}

}  // namespace velmar::mql5
