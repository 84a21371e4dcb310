/*
 * Turns units and shapes into JSON and message text by using the enum value as an index into
 * constant name tables.
 */
#include "composition/unit.hpp"

#include <array>

namespace velmar::composition {

namespace {
// Entries follow the declaration order of Unit::Kind, and the shape tables that of Shape.
// Reordering an enum without its table would silently write wrong names.
constexpr std::array<std::string_view, 5> kUnitKindNames = {"price", "ratio", "quantity", "measure", "signal"};
constexpr std::array<std::string_view, 3> kShapeNames = {"series", "windows", "candles"};
constexpr std::array<std::string_view, 3> kShapeLabels = {"Series", "Windows", "Candles"};
}  // namespace

nlohmann::json Unit::to_value() const {
  nlohmann::json out = {{"kind", kUnitKindNames[static_cast<std::size_t>(kind_)]}};
  if (kind_ == Kind::price) out["currency"] = text_;
  if (kind_ == Kind::measure) out["name"] = text_;
  return out;
}

std::string_view shape_label(Shape shape) { return kShapeLabels[static_cast<std::size_t>(shape)]; }

nlohmann::json shape_to_value(Shape shape) { return kShapeNames[static_cast<std::size_t>(shape)]; }

}  // namespace velmar::composition
