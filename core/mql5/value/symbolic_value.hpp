#pragma once
// The symbolic values of an MQL5 reading: what a variable would hold on each candle, the candle
// series it reads, the conditions of its branches, and what an indicator handle or a copied
// array stands for. Everything is immutable; children are shared, so a copy is cheap.
//   SymbolicValue close = SymbolicSeries(SymbolicSeries::Price{TimeframeArg::chart(), SymbolArg::chart(), 1,
//                                                             PriceField::close});
//   SymbolicValue gap = binary_value("-", close, SymbolicValue::number(0.5));  // a Calc
//   value_size(gap);  // 3
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "mql5/value/market_args.hpp"
#include "mql5/value/reasons.hpp"
#include "mql5/value/shared.hpp"

namespace velmar::mql5 {

class SymbolicValue;
class SymbolicCond;
struct IndicatorCall;
struct ArrayCopy;

// True when T is one of the alternatives of the variant V (no conversions).
template <class T, class V>
inline constexpr bool is_alternative_of = false;
template <class T, class... Ts>
inline constexpr bool is_alternative_of<T, std::variant<Ts...>> = (std::same_as<T, Ts> || ...);

// The readers of a class that holds one of several kinds in `variant()`.
template <class Holder>
class KindAccess {
 public:
  // The kind T, or null when another kind is held.
  template <class T>
  [[nodiscard]] const T* as() const {
    return std::get_if<T>(&static_cast<const Holder&>(*this).variant());
  }
  template <class T>
  [[nodiscard]] bool is() const {
    return as<T>() != nullptr;
  }
};

// 0 "<", 1 "<=", 2 ">", 3 ">=", 4 "==", 5 "!=".
enum class ComparisonOp : std::uint8_t { lt, le, gt, ge, eq, ne };

// The operator that holds exactly when `op` does not.
[[nodiscard]] ComparisonOp negated(ComparisonOp op);

// Where a comparison or an unknown condition comes from: byte offsets of the code and the call
// path it was evaluated in, or a synthetic id (negative start and end) for one the executor made.
struct CondSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint64_t call_path = 0;

  friend bool operator==(const CondSpan&, const CondSpan&) = default;
};

// The operator or function name of a calculation. Only literals make one, so the text outlives
// every value; a text read at run time goes through named_operator (value_algebra.hpp).
class CalcOp {
 public:
  template <std::size_t N>
  consteval CalcOp(const char (&text)[N]) : text_(text, N - 1) {}  // NOLINT: implicit from a literal

  [[nodiscard]] std::string_view text() const { return text_; }
  friend bool operator==(CalcOp a, CalcOp b) { return a.text_ == b.text_; }

 private:
  std::string_view text_;
};

// Calculations deeper than this become unknown: straight-line code may add to a variable many
// thousands of times.
inline constexpr std::uint32_t max_calc_depth = 200;
// Calculations of more nodes become unknown too: code that doubles a value again and again
// builds a shallow tree with a number of paths that doubles each time.
inline constexpr std::uint64_t max_calc_size = 10'000;

// A value that changes from candle to candle. Shifts count candles back from the forming one:
// 0 the forming candle, 1 the last closed one.
class SymbolicSeries : public KindAccess<SymbolicSeries> {
 public:
  struct Price {
    TimeframeArg timeframe;
    SymbolArg symbol;
    std::int64_t shift = 0;
    PriceField field = PriceField::close;
  };
  struct IndicatorBuffer {
    Shared<IndicatorCall> call;
    std::int64_t buffer = 0;
    std::int64_t shift = 0;
  };
  // The highest (or lowest) of a price field over `count` candles, the newest at `shift`.
  struct Extreme {
    TimeframeArg timeframe;
    SymbolArg symbol;
    std::int64_t count = 0;
    std::int64_t shift = 0;
    bool highest = false;
    PriceField field = PriceField::close;
  };
  // A calendar part of the candle's time, on the server's clock or (utc) on UTC.
  struct TimePart {
    std::int64_t shift = 0;
    TimePartKind part = TimePartKind::hour;
    bool utc = false;
  };
  // Candles since the condition last held.
  struct CandlesSince {
    Shared<SymbolicCond> cond;
    std::int64_t shift = 0;
  };
  // The value on the most recent candle on which the condition held; `name` is the kept variable.
  struct ValueWhen {
    Shared<SymbolicCond> cond;
    Shared<SymbolicValue> value;
    SharedText name;
    std::int64_t shift = 0;
  };
  // A variable kept between ticks whose value is not resolved (yet).
  struct KeptVariable {
    SharedText name;
  };
  // The highest high (or lowest low) of the candles inside a window of time of day.
  struct SessionExtreme {
    TimeframeArg timeframe;
    SymbolArg symbol;
    std::int64_t start = 0;  // seconds since midnight
    std::int64_t end = 0;
    std::int64_t shift = 0;
    bool highest = false;
    bool utc = false;
    PriceField field = PriceField::close;
  };
  // The count of the day's entries that the code keeps; the flag is the executor's.
  struct EntriesToday {
    std::uint8_t flag = 0;
  };

  using Variant = std::variant<Price, IndicatorBuffer, Extreme, TimePart, CandlesSince, ValueWhen, KeptVariable,
                               SessionExtreme, EntriesToday>;

  template <class T>
  requires is_alternative_of<std::remove_cvref_t<T>, Variant> SymbolicSeries(T&& kind)
      : variant_(std::forward<T>(kind)) {}  // NOLINT: each kind is a series

  [[nodiscard]] const Variant& variant() const { return variant_; }

 private:
  Variant variant_;
};

class SymbolicValue : public KindAccess<SymbolicValue> {
 public:
  struct Unset {};
  struct Number {
    double value = 0.0;
  };
  struct Bool {
    bool value = false;
  };
  struct Text {
    SharedText text;
  };
  // A MetaTrader constant kept by its name, such as POSITION_TYPE_BUY.
  struct NamedConstant {
    SharedText name;
  };
  // An operation kept unevaluated; the one-operand functions ignore the right operand. Its size
  // and depth are kept with it, so measuring a long chain costs nothing.
  class Calc {
   public:
    Calc(CalcOp op, Shared<SymbolicValue> left, Shared<SymbolicValue> right);
    Calc(CalcOp op, SymbolicValue left, SymbolicValue right);

    [[nodiscard]] CalcOp op() const { return op_; }
    [[nodiscard]] const SymbolicValue& left() const { return *left_; }
    [[nodiscard]] const SymbolicValue& right() const { return *right_; }
    [[nodiscard]] const Shared<SymbolicValue>& shared_left() const { return left_; }
    [[nodiscard]] const Shared<SymbolicValue>& shared_right() const { return right_; }
    [[nodiscard]] std::uint64_t size() const { return size_; }  // saturates
    [[nodiscard]] std::uint32_t depth() const { return depth_; }

   private:
    CalcOp op_;
    Shared<SymbolicValue> left_;
    Shared<SymbolicValue> right_;
    std::uint64_t size_;
    std::uint32_t depth_;
  };
  // A condition used as a number: true 1, false 0.
  struct Condition {
    Shared<SymbolicCond> cond;
  };
  struct IndicatorHandle {
    Shared<IndicatorCall> call;
  };
  struct CopiedArray {
    Shared<ArrayCopy> copy;
  };
  // One element of a copied array of candle records.
  struct CandleRecord {
    TimeframeArg timeframe;
    SymbolArg symbol;
    std::int64_t index = 0;
  };
  // The candle index iHighest (highest) or iLowest returns.
  struct ExtremePosition {
    TimeframeArg timeframe;
    SymbolArg symbol;
    std::int64_t count = 0;
    std::int64_t start = 0;
    bool highest = false;
    PriceField field = PriceField::close;
  };
  // On each candle the then-value where the condition holds, else the else-value.
  struct Select {
    Shared<SymbolicCond> cond;
    Shared<SymbolicValue> then_value;
    Shared<SymbolicValue> else_value;
  };
  // A moment on the candle `candles_back` before the current one: with `from_now` its time plus
  // the offset, otherwise its midnight plus the offset; on the server's clock unless `utc`.
  struct DateTime {
    double offset = 0.0;
    std::int64_t candles_back = 0;
    bool from_now = false;
    bool utc = false;
  };
  // One element of an array copied over a window of time of day.
  struct WindowCandle {
    Shared<ArrayCopy> copy;
    std::int64_t index = 0;
  };
  // The index ArrayMaximum (maximum) or ArrayMinimum returns for a whole copied array.
  struct ArrayPosition {
    Shared<ArrayCopy> copy;
    bool maximum = false;
  };
  struct Unknown {
    UnknownReasons reasons;
  };

  using Variant =
      std::variant<Unset, Number, Bool, Text, NamedConstant, SymbolicSeries, Calc, Condition, IndicatorHandle,
                   CopiedArray, CandleRecord, ExtremePosition, Select, DateTime, WindowCandle, ArrayPosition, Unknown>;

  SymbolicValue() = default;  // Unset
  template <class T>
  requires is_alternative_of<std::remove_cvref_t<T>, Variant> SymbolicValue(T&& kind)
      : variant_(std::forward<T>(kind)) {}  // NOLINT: each kind is a value

  [[nodiscard]] static SymbolicValue number(double value) { return Number{value}; }
  [[nodiscard]] static SymbolicValue boolean(bool value) { return Bool{value}; }
  [[nodiscard]] static SymbolicValue text(std::string_view text) { return Text{shared_text(text)}; }
  [[nodiscard]] static SymbolicValue named_constant(std::string_view name) { return NamedConstant{shared_text(name)}; }
  [[nodiscard]] static SymbolicValue unknown(UnknownReasons reasons) { return Unknown{std::move(reasons)}; }
  [[nodiscard]] static SymbolicValue unknown(ReasonKind kind, std::string_view text) {
    return Unknown{UnknownReasons(kind, text)};
  }
  [[nodiscard]] static SymbolicValue condition(SymbolicCond cond);

  // The series of a CandleSeries value, or null.
  template <class Kind>
  [[nodiscard]] const Kind* series_as() const {
    const SymbolicSeries* s = as<SymbolicSeries>();
    return s != nullptr ? s->as<Kind>() : nullptr;
  }
  [[nodiscard]] const Variant& variant() const { return variant_; }

 private:
  Variant variant_;
};

class SymbolicCond : public KindAccess<SymbolicCond> {
 public:
  struct Const {
    bool value = false;
  };
  struct Compare {
    SymbolicValue left;
    SymbolicValue right;
    CondSpan span;
    ComparisonOp op = ComparisonOp::lt;
  };
  struct Unknown {
    UnknownReasons reasons;
    CondSpan span;
  };
  // Built only around an Unknown; every other condition has a computed negation.
  struct Not {
    Shared<SymbolicCond> inner;
  };
  struct And {
    std::vector<SymbolicCond> members;
  };
  struct Or {
    std::vector<SymbolicCond> members;
  };

  using Variant = std::variant<Const, Compare, Unknown, Not, And, Or>;

  template <class T>
  requires is_alternative_of<std::remove_cvref_t<T>, Variant> SymbolicCond(T&& kind)
      : variant_(std::forward<T>(kind)) {}  // NOLINT: each kind is a condition

  [[nodiscard]] static SymbolicCond constant(bool value) { return Const{value}; }
  [[nodiscard]] static SymbolicCond unknown(UnknownReasons reasons, CondSpan span) {
    return Unknown{std::move(reasons), span};
  }

  // The members of an And or an Or, or null for any other condition.
  [[nodiscard]] const std::vector<SymbolicCond>* list_members() const;
  [[nodiscard]] bool is_const(bool value) const {
    const Const* c = as<Const>();
    return c != nullptr && c->value == value;
  }
  [[nodiscard]] const Variant& variant() const { return variant_; }

 private:
  Variant variant_;
};

// What an indicator function was called with; the arguments follow the symbol and timeframe.
struct IndicatorCall {
  std::string name;  // as written in the call
  std::vector<SymbolicValue> arguments;
  TimeframeArg timeframe = TimeframeArg::chart();
  SymbolArg symbol = SymbolArg::chart();
  std::uint64_t span_start = 0;
  std::uint64_t span_end = 0;
};

// What an array filled by a copy function holds.
struct ArrayCopy {
  struct IndicatorBuffer {
    Shared<IndicatorCall> call;
    std::int64_t buffer = 0;
  };
  struct Prices {
    TimeframeArg timeframe;
    SymbolArg symbol;
    PriceField field = PriceField::close;
  };
  struct CandleRecords {
    TimeframeArg timeframe;
    SymbolArg symbol;
  };
  struct WindowOfTime {
    TimeframeArg timeframe;
    SymbolArg symbol;
    std::int64_t start = 0;  // seconds since midnight
    std::int64_t end = 0;
    bool utc = false;
    PriceField field = PriceField::close;
  };
  struct Unknown {
    UnknownReasons reasons;
  };
  using Source = std::variant<IndicatorBuffer, Prices, CandleRecords, WindowOfTime, Unknown>;

  std::optional<std::int64_t> count;  // when the code gave it as a number
  Source source;
  std::int64_t start = 0;  // the shift of the first candle copied
  bool as_series = false;  // element 0 is the newest candle
};

inline SymbolicValue SymbolicValue::condition(SymbolicCond cond) { return Condition{Shared(std::move(cond))}; }

// The depth of a calculation: 1 + the deeper of its operands; 0 for every other value.
[[nodiscard]] std::uint32_t calc_depth(const SymbolicValue& value);

// Nodes of a value: a Calc 1 + its operands, a Condition its condition's size, a Select 1 + its
// condition + both branches, anything else 1 (a series counts 1 whatever it holds). Saturates.
[[nodiscard]] std::uint64_t value_size(const SymbolicValue& value);
// Not, And and Or 1 + what they hold, a Compare 1 + both sides, Const and Unknown 1. Saturates.
[[nodiscard]] std::uint64_t cond_size(const SymbolicCond& cond);

// The reasons a value cannot serve as a number, or nothing when it can.
[[nodiscard]] std::optional<UnknownReasons> value_obstacle(const SymbolicValue& value);

}  // namespace velmar::mql5
