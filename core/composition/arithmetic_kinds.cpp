/*
 * Builds the definition table of the arithmetic kinds and, separately, works out the unit of a
 * result from the units of its operands. Two builders wrap primitive_definition for two-input and
 * one-input operations, and arithmetic_definitions calls them to fill the table in a fixed order.
 * arithmetic_unit sends multiply and divide to rule chains in which the first match wins, and
 * hands back the left unit for any other operation. Nothing is shared between calls.
 */
#include "composition/arithmetic_kinds.hpp"

#include "composition/definition_builders.hpp"

namespace velmar::composition {

namespace {

Definition binary_arithmetic_definition(std::string id, std::string label, ArithmeticOp op, std::string formula,
                                        std::string example) {
  Definition d = primitive_definition(std::move(id), std::move(label),
                                      {variable_port("left", Shape::series), variable_port("right", Shape::series)},
                                      Shape::series, Body{Primitive(op)}, std::move(formula), std::move(example));
  // The ports and the output start with one common unit variable, U, which makes add and subtract
  // demand equal units. A price times a volume could not meet that, so these two operations get
  // three independent variables; how O follows from L and R is the rule in arithmetic_unit.
  if (op == ArithmeticOp::multiply || op == ArithmeticOp::divide) {
    d.inputs[0].unit = UnitRule::variable("L");
    d.inputs[1].unit = UnitRule::variable("R");
    d.output.unit = UnitRule::variable("O");
  }
  // Replaces the default warm-up text, which speaks of full trailing windows and would be wrong
  // for an operation that looks at one position.
  d.docs.warmup = "None of its own. The result starts where both inputs are known.";
  d.docs.missing = "Unknown wherever either input is unknown. Nothing is filled in and no other candle is read.";
  return d;
}

// Input and output keep the shared variable U, which agrees with arithmetic_unit returning the
// left unit for these operations.
Definition unary_arithmetic_definition(std::string id, std::string label, ArithmeticOp op, std::string formula,
                                       std::string example) {
  Definition d = primitive_definition(std::move(id), std::move(label), {variable_port("series", Shape::series)},
                                      Shape::series, Body{Primitive(op)}, std::move(formula), std::move(example));
  d.docs.warmup = "None of its own. The result starts where the input is known.";
  d.docs.missing = "Unknown wherever the input is unknown.";
  return d;
}

// Factor and amount both come from here, so changing one of the fixed numbers changes both
// parameters.
ParamSpec number_param(std::string id, std::string label, double default_value) {
  return ParamSpec{std::move(id), std::move(label), NumberParam{default_value, -1'000'000, 1'000'000, 0.000001}};
}

// A ratio is tested first and yields the other side, so ratio times ratio is a ratio. Price and
// quantity give the price unit in either order, which keeps the currency: a volume times EUR is
// EUR.
Result<Unit> multiplied_unit(const Unit& left, const Unit& right) {
  if (left.is(Unit::Kind::ratio)) return right;
  if (right.is(Unit::Kind::ratio)) return left;
  if (left.is(Unit::Kind::price) && right.is(Unit::Kind::quantity)) return left;
  if (left.is(Unit::Kind::quantity) && right.is(Unit::Kind::price)) return right;
  // Compares only the kind, so USD times USD and USD times EUR both end here, ahead of the general
  // message.
  if (left.is(Unit::Kind::price) && right.is(Unit::Kind::price)) {
    return fail("unit",
                "A price times a price has no unit VELMAR can work with. Multiply a price by a ratio, a plain number "
                "or a volume.");
  }
  return fail("unit", "These two units cannot be multiplied. Multiply by a ratio or a plain number.");
}

Result<Unit> divided_unit(const Unit& left, const Unit& right) {
  // Only the divisor is tested: USD over a ratio is USD, but a ratio over USD is refused.
  if (right.is(Unit::Kind::ratio)) return left;
  if (left == right) return Unit::ratio();
  // Equal units have already returned, so two prices that get this far differ in currency. Placed
  // above the equality test, this would also refuse USD over USD.
  if (left.is(Unit::Kind::price) && right.is(Unit::Kind::price)) {
    return fail("unit", "These prices are in different currencies. Their quotient has no unit VELMAR can work with.");
  }
  return fail("unit", "These two units cannot be divided. Divide values of the same unit, or divide by a ratio.");
}

}  // namespace

std::vector<Definition> arithmetic_definitions() {
  Definition multiply_by =
      unary_arithmetic_definition("official.multiply_by@1", "Multiply by number", ArithmeticOp::multiply_by,
                                  "value(t) * factor. The unit stays the same, so an ATR times 1.5 is still a price.",
                                  "ATR 2, 3 with factor 1.5 -> 3, 4.5");
  // The defaults, factor 1 here and amount 0 below, leave the input values unchanged.
  multiply_by.params = {number_param("factor", "Factor", 1)};
  Definition add_number =
      unary_arithmetic_definition("official.add_number@1", "Add number", ArithmeticOp::add_number,
                                  "value(t) + amount, in the unit of the input. A negative amount subtracts.",
                                  "RSI 28, 31 with amount 5 -> 33, 36");
  add_number.params = {number_param("amount", "Amount", 0)};
  return {
      binary_arithmetic_definition("official.add@1", "Add", ArithmeticOp::add,
                                   "left(t) + right(t). Both sides need the same unit, and the result keeps it.",
                                   "Close 100, 102 plus ATR 2, 3 -> 102, 105"),
      binary_arithmetic_definition("official.subtract@1", "Subtract", ArithmeticOp::subtract,
                                   "left(t) - right(t). Both sides need the same unit, and the result keeps it.",
                                   "Close 100, 102 minus SMA 99, 103 -> 1, -1"),
      binary_arithmetic_definition("official.multiply@1", "Multiply", ArithmeticOp::multiply,
                                   "left(t) * right(t). A ratio or a plain number times any unit keeps that unit. A "
                                   "price times a volume is money. A price times a price is refused.",
                                   "Close 100, 102 times volume 3, 2 -> 300, 204"),
      binary_arithmetic_definition("official.divide@1", "Divide", ArithmeticOp::divide,
                                   "left(t) / right(t). Two values of the same unit give a ratio. Dividing by a ratio "
                                   "keeps the unit. Unknown where right(t) is 0.",
                                   "Close 110, 90 over SMA 100, 0 -> 1.1, null"),
      std::move(multiply_by),
      std::move(add_number),
      unary_arithmetic_definition("official.absolute@1", "Absolute value", ArithmeticOp::absolute,
                                  "|value(t)|, in the unit of the input.", "Difference -2, 3 -> 2, 3"),
  };
}

Result<Unit> arithmetic_unit(ArithmeticOp op, const Unit& left, const Unit& right) {
  switch (op) {
    case ArithmeticOp::multiply:
      return multiplied_unit(left, right);
    case ArithmeticOp::divide:
      return divided_unit(left, right);
    // The right unit is not looked at: add with USD and EUR returns USD. Equality is left to the
    // shared port variable. A new operation that changes units needs its own case, or it silently
    // keeps the left unit.
    default:
      return left;
  }
}

}  // namespace velmar::composition
