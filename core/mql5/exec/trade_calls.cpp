/*
 * Evaluates calls that place, change or close orders, or that ask about the symbol, the account or
 * a position, and answers them with symbolic values. Method calls enter through eval_trade_call,
 * which looks the name up in trade_methods and falls back to an answer by class; plain functions
 * enter through the rows that trade_builtins hands out. Both routes meet in the same helpers, and
 * their orders end in record_trade_call, which joins the path condition and appends to
 * executor.run.trade_calls. An order's side may depend on a condition, so one call can leave
 * several records, each under its own case.
 */
#include "mql5/exec/trade_calls.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "mql5/exec/argument_readers.hpp"
#include "mql5/exec/builtin_arguments.hpp"
#include "mql5/exec/builtins.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/internal/builtin_rows.hpp"
#include "mql5/exec/variable_access.hpp"
#include "mql5/value/condition_algebra.hpp"
#include "mql5/value/value_algebra.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using C = SymbolicCond;
using Kind = TradeCallKind;
using internal::BuiltinCall;

constexpr std::string_view order_result = "the result of an order";
constexpr std::string_view symbol_refresh = "a symbol refresh";

// What the broker would reply is not known here, so order calls share this unknown value whatever
// they recorded.
V order_value() { return V::unknown(ReasonKind::bookkeeping, order_result); }

// A method's or a built-in's call: its argument expressions, the values of those it evaluated
// (Unset at the others) and the span of the whole call.
struct OrderCall {
  // Both vectors are borrowed: an OrderCall must not outlive the caller's arguments and values.
  const std::vector<Mql5Expr>& args;
  const std::vector<V>& values;
  ByteSpan span;

  // Argument i with its code, or none when the call has fewer.
  [[nodiscard]] std::optional<TradeArg> level(std::size_t i) const {
    // The bound is taken from args alone, so values needs an entry for each argument, evaluated or
    // not. Buy(0.5) has one argument: level(0) is the volume, level(3) and level(4) are none.
    if (i >= args.size()) return std::nullopt;
    return TradeArg{values[i], args[i].span};
  }
};

void record_plain(Mql5Executor& executor, Kind kind, ByteSpan span) {
  record_trade_call(executor, TradeCall{kind, C::constant(true), span, std::nullopt, std::nullopt, std::nullopt});
}

// One record for each case of the order type, under that case's condition and the call's.
void record_each_type(Mql5Executor& executor, const V& type, const TradeCall& call, bool names_position = false) {
  // A type of `up ? ORDER_TYPE_BUY : ORDER_TYPE_SELL` gives two cases, hence a buy under up and a
  // sell under its negation. The kind the caller put in `call` is overwritten for each case.
  for (ValueCase& c : value_cases(type)) {
    TradeCall one = call;
    one.kind = order_type_of(c.value);
    // With a position named, a deal counts as closing it, which also keeps record_trade_call from
    // noting an opening order. Pending and run-time sides pass unchanged.
    if (names_position && one.kind == Kind::buy) one.kind = Kind::buy_to_close;
    if (names_position && one.kind == Kind::sell) one.kind = Kind::sell_to_close;
    one.cond = combine_conditions({call.cond, std::move(c.cond)}, ListKind::and_);
    record_trade_call(executor, std::move(one));
  }
}

// The methods of the trade classes, whatever the object's class.
using MethodAnswer = V (*)(Mql5Executor& executor, std::string_view method, const OrderCall& call);

// Buy(volume, symbol, price, stop, target) and Sell.
V market_order(Mql5Executor& executor, std::string_view method, const OrderCall& call) {
  // The table sends just Buy and Sell here, so a name other than Buy means a sell.
  record_trade_call(executor, TradeCall{method == "Buy" ? Kind::buy : Kind::sell, C::constant(true), call.span,
                                        call.level(0), call.level(3), call.level(4)});
  return order_value();
}

V pending_order(Mql5Executor& executor, std::string_view, const OrderCall& call) {
  record_plain(executor, Kind::pending, call.span);
  return order_value();
}

// Also serves the built-in closes through close_call; the method name plays no part.
V close_position(Mql5Executor& executor, std::string_view, const OrderCall& call) {
  record_plain(executor, Kind::close, call.span);
  return order_value();
}

// PositionModify(ticket, stop, target).
V modify_position(Mql5Executor& executor, std::string_view, const OrderCall& call) {
  // The ticket at index 0 is left out: the table does not evaluate it, and the record has no field
  // for it.
  record_trade_call(executor,
                    TradeCall{Kind::modify, C::constant(true), call.span, std::nullopt, call.level(1), call.level(2)});
  return order_value();
}

// PositionOpen(symbol, type, volume, price, stop, target, ...).
V open_position(Mql5Executor& executor, std::string_view, const OrderCall& call) {
  // Kind::buy is a placeholder that record_each_type replaces. PositionOpen(_Symbol) has no type
  // at index 1 and still leaves one record, with its side left to run time and no levels.
  const TradeCall levels{Kind::buy, C::constant(true), call.span, call.level(2), call.level(4), call.level(5)};
  record_each_type(executor, arg_value(call.values, 1), levels);
  return order_value();
}

// How a method is answered and which arguments are evaluated first. An argument outside the mask
// never runs, side effects included: PositionModify(n++, 1.05, 1.25) leaves n alone. An index that
// the answer reads must be in the mask, or the record would carry an Unset value.
struct TradeMethod {
  std::string_view name;
  internal::ArgMask evaluated;
  MethodAnswer answer;
};
using internal::arguments;
using internal::every_argument;
// Matched by name with no look at the class, so a program's class derived from CTrade gets the
// same answers.
constexpr std::array<TradeMethod, 12> trade_methods = {{
    {"Buy", arguments({0, 3, 4}), market_order},
    {"Sell", arguments({0, 3, 4}), market_order},
    {"BuyStop", every_argument, pending_order},
    {"BuyLimit", every_argument, pending_order},
    {"SellStop", every_argument, pending_order},
    {"SellLimit", every_argument, pending_order},
    {"OrderOpen", every_argument, pending_order},
    {"PositionClose", every_argument, close_position},
    {"PositionCloseBy", every_argument, close_position},
    {"PositionClosePartial", every_argument, close_position},
    {"PositionModify", arguments({1, 2}), modify_position},
    {"PositionOpen", arguments({1, 2, 4, 5}), open_position},
}};

constexpr std::array<std::string_view, 4> position_classes = {"CPositionInfo", "COrderInfo", "CDealInfo",
                                                              "CHistoryOrderInfo"};

// Prices are those of the chart's symbol, whatever symbol the object was given. Point and Digits
// share one helper: with a point of 0.001, Digits gives 3.
V symbol_info_method(Mql5Executor& executor, std::string_view method, ByteSpan span) {
  if (method == "Ask") return ask_of_symbol(SymbolArg::chart());
  if (method == "Bid") return bid_of_symbol(SymbolArg::chart());
  if (method == "Point" || method == "Digits") return point_size_value(executor, method == "Digits", span);
  if (method == "Spread") return V::unknown(ReasonKind::spread, "");
  if (method == "Name" || method == "Refresh" || method == "RefreshRates") {
    return V::unknown(ReasonKind::bookkeeping, symbol_refresh);
  }
  return V::unknown(ReasonKind::symbol_setting, internal::symbol_setting_text);
}

// A method that places no order, by the class of its object. Out of line, like the answers:
// eval_trade_call sits on the recursion of nested calls.
[[gnu::noinline]] V information_method(Mql5Executor& executor, std::string_view class_name, std::string_view method,
                                       ByteSpan span) {
  // Tested before the class, so PositionType() on an object of an unfamiliar class is still read
  // as the side of a position.
  if (method == "PositionType") return V::unknown(ReasonKind::position_choice, "");
  if (class_name == "CTrade") {
    // Setters and logging methods yield no value; the rest, such as ResultRetcode(), report on an
    // order and are as unknown as its result.
    return method.starts_with("Set") || method.starts_with("Log") ? V() : order_value();
  }
  if (class_name == "CSymbolInfo") return symbol_info_method(executor, method, span);
  if (class_name == "CAccountInfo") return V::unknown(ReasonKind::account, "");
  if (std::ranges::find(position_classes, class_name) != position_classes.end()) {
    return V::unknown(ReasonKind::open_positions, "");
  }
  // For other classes a Set method is taken to return nothing, and the rest become an unknown that
  // carries the method's name, such as "Draw()".
  if (method.starts_with("Set")) return V();
  return V::unknown(ReasonKind::unknown_function, std::string(method) + "()");
}

// OrderSend(request, result): the fields of the request decide what is sent.
[[gnu::noinline]] V send_request(Mql5Executor& executor, const std::vector<Mql5Expr>& args, ByteSpan span) {
  // The request has to be a place whose fields can be read. OrderSend(5, res) and OrderSend()
  // therefore record nothing but still answer as an order.
  const std::optional<Place> request = args.empty() ? std::nullopt : resolve_place(executor, args.front());
  if (!request) return order_value();
  const V action = field_value(executor, *request, "action");
  const V type = field_value(executor, *request, "type");
  const V position = field_value(executor, *request, "position");
  const auto level = [&](std::string_view field) {
    auto [value, at] = *field_value_at(executor, args, field);
    return std::optional(TradeArg{std::move(value), at});
  };
  TradeCall call{Kind::buy, C::constant(true), span, level("volume"), level("sl"), level("tp")};
  const auto* ticket = position.as<V::Number>();
  // Just a ticket known to be 0, as after ZeroMemory, means no position. A ticket that is not a
  // plain number, such as the value of PositionGetTicket(0), counts as naming one.
  const bool names_position = ticket == nullptr || ticket->value != 0;
  for (ValueCase& c : value_cases(action)) {
    const auto* k = c.value.as<V::NamedConstant>();
    // An action that is not a named constant leaves the name empty and falls to the last branch,
    // where it is treated as a deal.
    const std::string_view name = k != nullptr ? std::string_view(*k->name) : std::string_view();
    // Removing a pending order opens, closes and moves nothing, so it leaves no record.
    if (name == "TRADE_ACTION_REMOVE") continue;
    if (name == "TRADE_ACTION_PENDING") {
      record_trade_call(executor, TradeCall{Kind::pending, std::move(c.cond), span, std::nullopt, std::nullopt,
                                            std::nullopt});
    } else if (name == "TRADE_ACTION_SLTP" || name == "TRADE_ACTION_MODIFY") {
      // The levels are copied, not moved, because a later case of the action may need them again.
      record_trade_call(executor, TradeCall{Kind::modify, std::move(c.cond), span, std::nullopt, call.stop,
                                            call.target});
    } else {
      // Each action case works on its own copy. record_each_type then joins the condition of the
      // type to that of the action.
      TradeCall deal = call;
      deal.cond = std::move(c.cond);
      record_each_type(executor, type, deal, names_position);
    }
  }
  return order_value();
}

// OrderSend(symbol, command, volume, price, slippage, stop, target, ...).
[[gnu::noinline]] V send_order(Mql5Executor& executor, const OrderCall& call) {
  const TradeCall levels{Kind::buy, C::constant(true), call.span, call.level(2), call.level(5), call.level(6)};
  // Index 1 is read unchecked, which holds because order_send comes here with at least five
  // arguments.
  record_each_type(executor, call.values[1], levels);
  return order_value();
}

// The count of arguments separates the two forms: below five it is a request and its result, from
// five on the long form. Its rows have an empty mask, so nothing is evaluated beforehand and each
// form reads just what it needs.
V order_send(const BuiltinCall& call, const std::vector<V>&) {
  if (call.args.size() < 5) return send_request(call.executor, call.args, call.span);
  const std::vector<V> values = internal::eval_args(call.executor, call.args, arguments({1, 2, 5, 6}));
  return send_order(call.executor, OrderCall{call.args, values, call.span});
}

// OrderClose and PositionClose.
V close_call(const BuiltinCall& call, const std::vector<V>& values) {
  return close_position(call.executor, call.name, OrderCall{call.args, values, call.span});
}

// OrderCalcProfit and OrderCalcMargin fill their last argument with what the account would show.
V account_calculation(const BuiltinCall& call, const std::vector<V>&) {
  // The inputs are evaluated for their side effects alone. Writing i + 1 < size keeps an empty
  // call from wrapping below zero, and the last argument is skipped because it is written to, not
  // read.
  for (std::size_t i = 0; i + 1 < call.args.size(); ++i) (void)eval_expr(call.executor, call.args[i]);
  const V account = V::unknown(ReasonKind::account, "");
  if (call.args.empty()) return account;
  if (const std::optional<Place> out = resolve_place(call.executor, call.args.back())) {
    // Overwriting the output keeps later reads from seeing the value it held before the call.
    write_place(call.executor, *out, account);
  }
  return account;
}

// PositionGetInteger(POSITION_TYPE) is the side of the position; any other property is its own.
V position_integer(const BuiltinCall&, const std::vector<V>& values) {
  // Serves OrderGetInteger as well, hence the test for ORDER_TYPE.
  const V property = arg_value(values, 0);
  const auto* k = property.as<V::NamedConstant>();
  if (k != nullptr && (*k->name == "POSITION_TYPE" || *k->name == "ORDER_TYPE")) {
    return V::unknown(ReasonKind::position_choice, "");
  }
  return V::unknown(ReasonKind::open_positions, "");
}

// A mask of 0 leaves the evaluation of arguments to the function itself, as order_send and
// account_calculation do.
constexpr std::array<internal::BuiltinRow, 8> rows = {{
    {"OrderSend", 0, order_send},
    {"OrderSendAsync", 0, order_send},
    {"OrderClose", every_argument, close_call},
    {"PositionClose", every_argument, close_call},
    {"OrderCalcMargin", 0, account_calculation},
    {"OrderCalcProfit", 0, account_calculation},
    {"PositionGetInteger", every_argument, position_integer},
    {"OrderGetInteger", every_argument, position_integer},
}};

}  // namespace

std::span<const internal::BuiltinRow> internal::trade_builtins() { return rows; }

void record_trade_call(Mql5Executor& executor, TradeCall call) {
  // Set ahead of both returns below, so a market order is noted even with recording off or on a
  // path that cannot happen. The two closing deal kinds do not set it.
  if (call.kind == Kind::buy || call.kind == Kind::sell) executor.opening_order = true;
  if (!executor.recording) return;
  // The path is joined here and nowhere else in these helpers, so callers pass just the condition
  // of the call itself.
  call.cond = combine_conditions({path_condition(executor.state), std::move(call.cond)}, ListKind::and_);
  if (call.cond.is_const(false)) return;
  executor.run.trade_calls.push_back(std::move(call));
}

SymbolicValue eval_trade_call(Mql5Executor& executor, std::string_view class_name, std::string_view method,
                              const std::vector<Mql5Expr>& args, ByteSpan span) {
  const auto* m = std::ranges::find(trade_methods, method, &TradeMethod::name);
  const bool ordered = m != trade_methods.end();
  // Arguments are evaluated before any record is made. A method missing from the table has all of
  // them evaluated, since their side effects still count.
  const std::vector<V> values = internal::eval_args(executor, args, ordered ? m->evaluated : every_argument);
  if (ordered) return m->answer(executor, method, OrderCall{args, values, span});
  return information_method(executor, class_name, method, span);
}

SymbolArg symbol_arg(const SymbolicValue& value) {
  // Zero is how NULL reads as a number; any other number names no symbol that can be known here.
  if (const auto* n = value.as<V::Number>()) return n->value == 0 ? SymbolArg::chart() : SymbolArg::other();
  if (const auto* t = value.as<V::Text>()) return t->text->empty() ? SymbolArg::chart() : SymbolArg::named(*t->text);
  if (const auto* k = value.as<V::NamedConstant>(); k != nullptr && (*k->name == "NULL" || *k->name == "_Symbol")) {
    return SymbolArg::chart();
  }
  return SymbolArg::other();
}

}  // namespace velmar::mql5
