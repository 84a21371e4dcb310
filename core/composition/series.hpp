#pragma once
// A series: one observation per candle of its alignment, with a unit and a warmup.
//   Series s{Unit::ratio(), axis, Observations({1.0, 2.0}), 0};
//   if (auto ok = s.check(); !ok) return fail(ok.error());
#include <cstddef>

#include "composition/alignment.hpp"
#include "composition/observations.hpp"
#include "composition/result.hpp"
#include "composition/unit.hpp"

namespace velmar::composition {

// At most this many observations in a series or a candle list.
inline constexpr std::size_t kMaxObservations = 100'000;

struct Series {
  Unit unit = Unit::ratio();
  Alignment alignment;
  Observations values;
  // Leading observations a consumer ignores.
  std::size_t warmup = 0;

  // Size, time axis, market, currency, finiteness and condition values, first failure only.
  [[nodiscard]] Result<void> check() const;

  friend bool operator==(const Series&, const Series&) = default;
};

}  // namespace velmar::composition
