#include "runs/trade_value.hpp"

#include "simulation/json_number.hpp"

namespace velmar::runs {

using support::Json;

namespace {

Json field_value(double v) { return simulation::float_value(v); }
Json field_value(std::string_view v) { return Json(v); }
template <class Integer>
Json field_value(Integer v) {
  return Json(v);
}

}  // namespace

Json trade_value(const simulation::SimTrade& t, std::span<const std::int64_t> open_times) {
  // Many thousands of trades: the keys come in ascending order, so each is appended at the end.
  Json out = Json::object();
  auto& fields = out.get_ref<Json::object_t&>();
  for_each_trade_field(t, open_times, [&fields](const char* key, auto value) {
    fields.emplace_hint(fields.end(), key, field_value(value));
  });
  return out;
}

Json collect_trade_values(std::span<const simulation::SimTrade> trades, std::span<const std::int64_t> open_times) {
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(trades.size());
  for (const simulation::SimTrade& t : trades) out.push_back(trade_value(t, open_times));
  return out;
}

}  // namespace velmar::runs
