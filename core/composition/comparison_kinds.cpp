/*
 * Builds the comparison, logic, crossing and memory kinds as plain Definition values; no series is
 * evaluated here. A definition starts from the defaults of primitive_definition, and
 * condition_definition or memory_definition then overwrites the fields that differ. The comparison
 * and logic kinds wrap one primitive operation, while the crossing kinds are compositions whose
 * steps refer to other kinds by id text, among them the compare and AND kinds built here. Those
 * ids, the step ids and the port names are linked by spelling alone, so a rename has to be made at
 * both ends.
 */
#include "composition/comparison_kinds.hpp"

#include "composition/definition_builders.hpp"
#include "composition/time_kinds.hpp"

namespace velmar::composition {

namespace {

// Replaces the window-oriented default text in condition_definition, so the crossing kinds carry
// it as well as the primitive ones. Both constants are built during static initialization, so the
// builders should not be called from another file's static initializer.
const std::string kConditionMissing =
    "If any input observation is unknown, the result is unknown (null), never false. Unknown conditions never open "
    "or close a simulated position.";
// A pointwise condition needs no history of its own: with input warmups of 3 and 14 the result is
// documented as available after 14. The crossing kinds pass a different text because they look one
// observation back.
const std::string kAvailableWarmup = "Available when all inputs are available. Warmup is the largest input warmup.";

// A variable unit rule never accepts signal, so a condition input has to replace it with the exact
// rule. Alignment "A" and the nullable flag stay as variable_port set them, which keeps two
// condition inputs on one alignment.
PortContract signal_port(std::string id) {
  PortContract port = variable_port(std::move(id), Shape::series);
  port.unit = UnitRule::exact(Unit::signal());
  return port;
}

// Both ports carry unit variable "U" and alignment "A", and sharing those names is what forces
// left and right to agree. Giving one port its own variable would drop the same-unit rule that the
// Compare text states.
std::vector<PortContract> generic_pair() {
  return {variable_port("left", Shape::series), variable_port("right", Shape::series)};
}

// Leaves params empty, so a kind whose operation takes parameters must have them assigned on the
// returned definition.
Definition primitive_condition(std::string id, std::string label, std::vector<PortContract> inputs, Operation op,
                               std::string formula, std::string example) {
  return condition_definition(std::move(id), std::move(label), std::move(inputs), Body{Primitive(op)},
                              std::move(formula), kAvailableWarmup, std::move(example));
}

// Documents the same test that cross_body builds, so the operators in both must change together.
// For above without level the text reads left(t) > right(t) and left(t-1) <= right(t-1).
std::string cross_formula(bool above, bool level) {
  std::string a = level ? "series" : "left";
  std::string c = level ? "level" : "right";
  std::string b = above ? ">" : "<";
  std::string d = above ? "<=" : ">=";
  return "Cross(t) is true when " + a + "(t) " + b + " " + c + "(t) and " + a + "(t-1) " + d + " " + c +
         "(t-1), and false otherwise. It is true only on the observation where the cross happens.";
}

// The first result is null because no previous observation exists. For series [25,29,31,35] and
// level 30, the third is true since 31 > 30 and 29 <= 30; the fourth is false since 31 <= 30
// fails.
const char* cross_example(bool above, bool level) {
  if (level) {
    return above ? "series [25,29,31,35], level 30 -> null,false,true,false"
                 : "series [35,31,29,25], level 30 -> null,false,true,false";
  }
  return above ? "left [1,2,4], right [3,3,3] -> null,false,true" : "left [4,3,1], right [2,2,2] -> null,false,true";
}

// Splits a two-observation window into its first element (t-1) and last element (t), compares both
// moments, and joins the two answers with AND. The returned output id "cross" must name one of the
// steps.
Composition cross_body(bool above, bool level) {
  // The current test is strict and the previous one includes equality, so a series that touches
  // before passing still crosses once. With left [2,3,4] against 3, the second observation fails 3
  // > 3 and the third passes 4 > 3 and 3 <= 3. A strict previous test would miss that cross.
  std::string now = above ? "gt" : "lt";
  std::string before = above ? "lte" : "gte";
  // The level is a constant parameter, so one window over the series is enough and the same level
  // serves both comparisons.
  if (level) {
    return Composition{{window_step("window", "series"),
                        composite_step("previous", "math.window_first@1", {{"window", Source::step("window")}}, {}),
                        composite_step("current", "math.window_last@1", {{"window", Source::step("window")}}, {}),
                        compare_level_step("now", "current", now), compare_level_step("before", "previous", before),
                        composite_step("cross", "official.and@1",
                                       {{"left", Source::step("now")}, {"right", Source::step("before")}}, {})},
                       "cross"};
  }
  // Here the right side moves too, so it needs its own window: the previous left value must be
  // compared with the previous right value, not with the current one.
  return Composition{
      {window_step("left_window", "left"), window_step("right_window", "right"),
       composite_step("left_previous", "math.window_first@1", {{"window", Source::step("left_window")}}, {}),
       composite_step("left_current", "math.window_last@1", {{"window", Source::step("left_window")}}, {}),
       composite_step("right_previous", "math.window_first@1", {{"window", Source::step("right_window")}}, {}),
       composite_step("right_current", "math.window_last@1", {{"window", Source::step("right_window")}}, {}),
       compare_step("now", "left_current", "right_current", now),
       compare_step("before", "left_previous", "right_previous", before),
       composite_step("cross", "official.and@1", {{"left", Source::step("now")}, {"right", Source::step("before")}},
                      {})},
      "cross"};
}

// Bypasses condition_definition on purpose of the result type: the output is a value or a count,
// so the "operation" category, the unit variable "U" and the unbounded preview from
// primitive_definition remain.
Definition memory_definition(std::string id, std::string label, std::vector<PortContract> inputs, MemoryOp op,
                             std::string formula, std::string example) {
  Definition d = primitive_definition(std::move(id), std::move(label), std::move(inputs), Shape::series,
                                      Body{Primitive(op)}, std::move(formula), std::move(example));
  // No fixed window length applies, since the wait depends on when the condition first holds.
  d.docs.warmup = "Unknown until the condition is true for the first time.";
  // As documented, a condition of true, null, false, true gives candles since 0, null, null, 0:
  // the false after the gap does not restore the count.
  d.docs.missing =
      "An unknown condition leaves the result unknown until the condition is true again, because VELMAR cannot tell "
      "whether it held. Nothing is filled in and no later candle is read.";
  return d;
}

}  // namespace

Definition condition_definition(std::string id, std::string label, std::vector<PortContract> inputs, Body body,
                                std::string formula, std::string warmup, std::string example) {
  // The body may be a composition as well as a primitive; cross_definition relies on that. The
  // formula text ends up both as the summary and as the documented formula.
  Definition d = primitive_definition(std::move(id), std::move(label), std::move(inputs), Shape::series,
                                      std::move(body), std::move(formula), std::move(example));
  d.category = "logic";
  // Changes the unit alone, so the output keeps the port id "value" and alignment "A". This exact
  // signal unit is what lets a result feed the ports made by signal_port.
  d.output.unit = UnitRule::exact(Unit::signal());
  d.preview = PreviewSpec{"series", std::pair{0.0, 1.0}};
  d.docs.warmup = std::move(warmup);
  d.docs.missing = kConditionMissing;
  return d;
}

// The option values are the same texts that cross_body passes as literal operators, and the
// default has to be one of them.
ParamSpec operator_param_spec() {
  return ParamSpec{"operator", "Operator",
                   ChoiceParam{"gt", labelled_choices({{"gt", "Greater than (>)"},
                                                       {"gte", "Greater than or equal (>=)"},
                                                       {"lt", "Less than (<)"},
                                                       {"lte", "Less than or equal (<=)"}})}};
}

// The two flags must reach the body, formula and example alike, or the documentation would
// describe a different crossing from the one built.
Definition cross_definition(std::string id, std::string label, bool above, bool level) {
  // These port ids are the names that the window steps in cross_body read from: "series" with a
  // level, otherwise "left" and "right".
  std::vector<PortContract> inputs =
      level ? std::vector<PortContract>{variable_port("series", Shape::series)} : generic_pair();
  Definition d = condition_definition(
      std::move(id), std::move(label), std::move(inputs), Body{cross_body(above, level)}, cross_formula(above, level),
      "The first observation after the inputs' warmup is unknown, because a cross needs the previous observation.",
      cross_example(above, level));
  // The compare_level steps bind to the enclosing parameter "level", so the definition has to
  // declare it; the two-series form has no such binding.
  if (level) d.params = {level_param_spec()};
  return d;
}

// Two is the smallest period that holds both the current and the previous observation. It is a
// literal, so it does not appear as a parameter of the crossing kind.
Step window_step(std::string id, std::string input_port) {
  return composite_step(std::move(id), "math.window@1", {{"series", Source::input(std::move(input_port))}},
                        {{"period", Binding::literal(2)}});
}

// Both operands are ids of steps in the same composition, not input ports.
Step compare_step(std::string id, std::string left_step, std::string right_step, std::string op) {
  return composite_step(std::move(id), "official.compare@1",
                        {{"left", Source::step(std::move(left_step))}, {"right", Source::step(std::move(right_step))}},
                        {{"operator", Binding::literal(std::move(op))}});
}

// The operator is fixed by the crossing direction, while the level is forwarded from the enclosing
// definition under the same id.
Step compare_level_step(std::string id, std::string series_step, std::string op) {
  return composite_step(std::move(id), "official.compare_level@1", {{"series", Source::step(std::move(series_step))}},
                        {{"operator", Binding::literal(std::move(op))}, {"level", Binding::parameter("level")}});
}

// The primitive kinds are listed before the crossing kinds that refer to them. Parameters are
// attached to the two compare kinds before they are moved into the result.
std::vector<Definition> comparison_definitions() {
  Definition compare = primitive_condition(
      "official.compare@1", "Compare", generic_pair(), Operation::compare,
      "Compare(t) is true when left(t) <operator> right(t). Both inputs must have the same unit and the same "
      "market/time alignment. Comparisons use the exact computed values.",
      "left [1,2,3], right [2,2,2], greater than -> false,false,true");
  compare.params = {operator_param_spec()};
  Definition compare_level = primitive_condition(
      "official.compare_level@1", "Compare with level", {variable_port("series", Shape::series)},
      Operation::compare_level,
      "Compare(t) is true when series(t) <operator> level. The level is expressed in the series unit, for example RSI "
      "points or quote currency.",
      "RSI [25,35], less than 30 -> true,false");
  compare_level.params = {operator_param_spec(), level_param_spec()};
  return {std::move(compare),
          std::move(compare_level),
          primitive_condition("official.and@1", "AND", {signal_port("left"), signal_port("right")}, Operation::and_,
                              "AND(t) is true when both conditions are true.",
                              "[true,true,false], [true,false,false] -> true,false,false"),
          primitive_condition("official.or@1", "OR", {signal_port("left"), signal_port("right")}, Operation::or_,
                              "OR(t) is true when at least one condition is true.",
                              "[true,false,false], [false,false,true] -> true,false,true"),
          primitive_condition("official.not@1", "NOT", {signal_port("series")}, Operation::not_,
                              "NOT(t) is true when the condition is false, and false when it is true.",
                              "[true,false,null] -> false,true,null"),
          cross_definition("official.cross_above@1", "Crosses above", true, false),
          cross_definition("official.cross_below@1", "Crosses below", false, false),
          cross_definition("official.cross_above_level@1", "Crosses above level", true, true),
          cross_definition("official.cross_below_level@1", "Crosses below level", false, true)};
}

// In value_when the series port and the output share unit variable "U", so a series of closes
// gives a result in the unit of those closes.
std::vector<Definition> memory_definitions() {
  Definition value_when = memory_definition(
      "official.value_when@1", "Value when", {signal_port("condition"), variable_port("series", Shape::series)},
      MemoryOp::value_when,
      "The value of the series at the latest candle where the condition is true, the current candle included. It "
      "holds that value until the condition is true again. Its unit is the series' unit.",
      "Condition false, true, false, false, true with closes 10, 11, 12, 13, 14 -> null, 11, 11, 11, 14");
  Definition candles_since = memory_definition(
      "official.candles_since@1", "Candles since", {signal_port("condition")}, MemoryOp::candles_since,
      "How many candles ago the condition was last true: 0 on a candle where it is true, then 1, 2 "
      "and so on.",
      "Condition false, true, false, false, true -> null, 0, 1, 2, 0");
  // The sole input is a signal port, so nothing would tie the output's variable "U" to a unit; a
  // count gets the exact ratio unit instead.
  candles_since.output.unit = UnitRule::exact(Unit::ratio());
  return {std::move(value_when), std::move(candles_since)};
}

}  // namespace velmar::composition
