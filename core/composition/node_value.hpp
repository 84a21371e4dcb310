#pragma once
// What flows along one connection: a series, trailing windows over a series, or candles.
//   NodeValue v = NodeValue(std::move(series));
//   VELMAR_TRY(Series s, std::move(v).into_series());
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "composition/candles.hpp"
#include "composition/series.hpp"

namespace velmar::composition {

// Trailing windows of `period` observations ending at each position of `series` (a view).
struct Windows {
  Series series;
  std::uint32_t period = 1;

  friend bool operator==(const Windows&, const Windows&) = default;
};

// The static description of a value that the checker compares.
struct ValueSignature {
  Unit unit;
  Alignment alignment;
  Shape shape;

  friend bool operator==(const ValueSignature&, const ValueSignature&) = default;
};

class NodeValue {
 public:
  NodeValue(Series series) : value_(std::move(series)) {}
  NodeValue(Windows windows) : value_(std::move(windows)) {}
  NodeValue(Candles candles) : value_(std::move(candles)) {}

  [[nodiscard]] Shape shape() const { return static_cast<Shape>(value_.index()); }
  [[nodiscard]] Result<void> check() const;
  [[nodiscard]] ValueSignature signature() const;

  // The series of a series value; windows and candles fail with "shape".
  [[nodiscard]] Result<Series> into_series() &&;
  // The candles of a candles value; series and windows fail with "shape".
  [[nodiscard]] Result<Candles> into_candles() &&;

  // Borrowed views; null when the value has another shape.
  [[nodiscard]] const Series* series() const { return std::get_if<Series>(&value_); }
  [[nodiscard]] const Windows* windows() const { return std::get_if<Windows>(&value_); }
  [[nodiscard]] const Candles* candles() const { return std::get_if<Candles>(&value_); }

  friend bool operator==(const NodeValue&, const NodeValue&) = default;

 private:
  // Alternatives in the order of Shape.
  std::variant<Series, Windows, Candles> value_;
};

// The evaluated inputs of one instance, by input port id (byte order).
using NodeInputs = std::map<std::string, NodeValue, std::less<>>;

}  // namespace velmar::composition
