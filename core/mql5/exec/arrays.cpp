/*
 * Works out what an element, or the extreme, of a copied array stands for without holding any
 * element values. index_array first settles what kind of index it has, then turns a numeric one
 * into a candle shift through element_shift and builds the matching series in element_at. A
 * position that came from a search for the highest or lowest element goes to array_extreme
 * instead. Windows of time are kept by position, because they have no fixed shift. Failures come
 * back as unknown values with a reason.
 */
#include "mql5/exec/arrays.hpp"

#include <optional>
#include <string_view>

#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/internal/saturating.hpp"
#include "mql5/value/value_equality.hpp"

namespace velmar::mql5 {
namespace {

using V = SymbolicValue;
using S = SymbolicSeries;

constexpr std::string_view unreadable_order = "an array whose order of candles cannot be read";
constexpr std::string_view run_time_position = "an array position chosen at run time";
constexpr std::string_view run_time_length = "the extreme of an array whose length is chosen at run time";
constexpr std::string_view indicator_extreme = "the extreme of an indicator over several candles";

using internal::to_whole;

V unusable_index(const V& index) {
  // The index's own obstacle is reported first; the general text serves only when it has none.
  if (std::optional<UnknownReasons> why = value_obstacle(index)) return V::unknown(std::move(*why));
  return V::unknown(ReasonKind::untraced, run_time_position);
}

// The shift of element i, or none when the order of the candles is not known or it is negative.
std::optional<std::int64_t> element_shift(const ArrayCopy& array, std::int64_t i) {
  std::int64_t s = 0;
  // In series order the index already counts back from the newest candle. Otherwise it is
  // reversed: with count 10 and start 1, element 0 is at 9 + 1 = 10 and element 9 at 0 + 1 = 1.
  // Element 11 would be at -1, so it has no shift.
  if (array.as_series) {
    s = i;
  } else if (array.count) {
    // A very large negative index would overflow the subtraction; it is reported as having no
    // shift.
    if (__builtin_sub_overflow(*array.count - 1, i, &s)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  s = internal::add_shift(s, array.start);
  return s >= 0 ? std::optional(s) : std::nullopt;
}

V element_at(const ArrayCopy::Source& source, std::int64_t shift) {
  // Each branch states V as its return type because std::visit needs one type, while the branches
  // build different ones.
  return std::visit(internal::Overloaded{
                        [&](const ArrayCopy::IndicatorBuffer& b) -> V {
                          return S(S::IndicatorBuffer{b.call, b.buffer, shift});
                        },
                        [&](const ArrayCopy::Prices& p) -> V {
                          return S(S::Price{p.timeframe, p.symbol, shift, p.field});
                        },
                        [&](const ArrayCopy::CandleRecords& r) -> V {
                          return V::CandleRecord{r.timeframe, r.symbol, shift};
                        },
                        [](const ArrayCopy::Unknown& u) { return V::unknown(u.reasons); },
                        [](const ArrayCopy::WindowOfTime&) { return V(); },  // read by position, not by shift
                    },
                    source);
}

}  // namespace

SymbolicValue index_array(const Shared<ArrayCopy>& array, const SymbolicValue& index) {
  if (const auto* p = index.as<V::ArrayPosition>()) {
    // The position is meaningful only for the array it was searched in, so the copies are compared
    // first. A match makes the element at that position the extreme itself.
    if (array_copy_eq(*p->copy, *array)) return array_extreme(*array, p->maximum);
    return unusable_index(index);
  }
  const auto* n = index.as<V::Number>();
  if (std::holds_alternative<ArrayCopy::WindowOfTime>(array->source)) {
    if (n == nullptr) return unusable_index(index);
    return V::WindowCandle{array, to_whole(n->value)};
  }
  // The index is tested before the source, so a bad index gives its own reason even when the array
  // is unknown too.
  if (n == nullptr) return unusable_index(index);
  if (const auto* u = std::get_if<ArrayCopy::Unknown>(&array->source)) return V::unknown(u->reasons);
  // The shift is not checked against the count: with count 10 and start 1 in series order, index
  // 10 gives shift 11.
  const std::optional<std::int64_t> shift = element_shift(*array, to_whole(n->value));
  if (!shift) return V::unknown(ReasonKind::untraced, unreadable_order);
  return element_at(array->source, *shift);
}

SymbolicValue array_extreme(const ArrayCopy& array, bool highest) {
  return std::visit(internal::Overloaded{
                        [&](const ArrayCopy::Prices& p) -> V {
                          // An extreme needs a known, positive number of candles and a start that
                          // is not negative. The order of the elements plays no part.
                          if (!array.count || *array.count <= 0 || array.start < 0) {
                            return V::unknown(ReasonKind::untraced, run_time_length);
                          }
                          return S(S::Extreme{p.timeframe, p.symbol, *array.count, array.start, highest, p.field});
                        },
                        [&](const ArrayCopy::WindowOfTime& w) -> V {
                          return S(S::SessionExtreme{w.timeframe, w.symbol, w.start, w.end, 1, highest, w.utc,
                                                     w.field});
                        },
                        [](const ArrayCopy::Unknown& u) { return V::unknown(u.reasons); },
                        [](const auto&) { return V::unknown(ReasonKind::untraced, indicator_extreme); },
                    },
                    array.source);
}

}  // namespace velmar::mql5
