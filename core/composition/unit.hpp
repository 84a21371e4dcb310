#pragma once
// What the numbers of a value measure, and the shape of what a port carries.
//   Unit usd = Unit::price("USD");
//   usd.to_value();            // {"currency":"USD","kind":"price"}
//   shape_label(Shape::series) // "Series"
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmar::composition {

class Unit {
 public:
  enum class Kind : std::uint8_t { price, ratio, quantity, measure, signal };

  [[nodiscard]] static Unit price(std::string currency) { return Unit(Kind::price, std::move(currency)); }
  [[nodiscard]] static Unit ratio() { return Unit(Kind::ratio, {}); }
  [[nodiscard]] static Unit quantity() { return Unit(Kind::quantity, {}); }
  [[nodiscard]] static Unit measure(std::string name) { return Unit(Kind::measure, std::move(name)); }
  [[nodiscard]] static Unit signal() { return Unit(Kind::signal, {}); }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] bool is(Kind kind) const { return kind_ == kind; }
  // The currency of a price, the name of a measure, empty otherwise.
  [[nodiscard]] const std::string& text() const { return text_; }

  [[nodiscard]] nlohmann::json to_value() const;

  friend bool operator==(const Unit&, const Unit&) = default;

 private:
  Unit(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

enum class Shape : std::uint8_t { series, windows, candles };

// "Series", "Windows" or "Candles", for messages.
[[nodiscard]] std::string_view shape_label(Shape shape);
// "series", "windows" or "candles", the JSON form.
[[nodiscard]] nlohmann::json shape_to_value(Shape shape);

}  // namespace velmar::composition
