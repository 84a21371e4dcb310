#include "app/dispatch/arg_reasons.hpp"

#include "support/number_format.hpp"

namespace velmar::app {
namespace {

// A float always shows a decimal point or an exponent: 1000 reads "1000.0".
std::string float_text(double v) {
  std::string text = support::format_plain(v);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_found(const nlohmann::json& found) {
  using T = nlohmann::json::value_t;
  switch (found.type()) {
    case T::null: return "null";
    case T::boolean: return std::string("boolean `") + (found.get<bool>() ? "true" : "false") + "`";
    case T::number_unsigned: return "integer `" + std::to_string(found.get<std::uint64_t>()) + "`";
    case T::number_integer: return "integer `" + std::to_string(found.get<std::int64_t>()) + "`";
    case T::number_float: return "floating point `" + float_text(found.get<double>()) + "`";
    case T::string:
      return "string " + found.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case T::array: return "sequence";
    case T::object: return "map";
    case T::binary: return "byte array";
    case T::discarded: break;
  }
  return "nothing";
}

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe_found(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const nlohmann::json& found, std::string_view expected) {
  return "invalid value: " + describe_found(found) + ", expected " + std::string(expected);
}

}  // namespace velmar::app
