#include "runs/backtest_report_object.hpp"

#include <algorithm>
#include <cassert>
#include <span>

#include "runs/trade_value.hpp"
#include "simulation/json_number.hpp"

namespace velmar::runs {

using simulation::append_float_value;
using simulation::float_value;
using support::Json;
using support::JsonResult;

namespace {

// JSON values of the lists.

Json float_list(std::span<const double> values) {
  Json out = Json::array();
  auto& array = out.get_ref<Json::array_t&>();
  array.reserve(values.size());
  for (double v : values) array.push_back(float_value(v));
  return out;
}

Json integer_list(std::span<const std::int64_t> values) {
  Json out = Json::array();
  auto& array = out.get_ref<Json::array_t&>();
  array.reserve(values.size());
  for (std::int64_t v : values) array.push_back(v);
  return out;
}

Json condition_values(const composition::Observations& values, std::size_t end_bar) {
  Json out = Json::array();
  auto& array = out.get_ref<Json::array_t&>();
  array.reserve(end_bar);
  for (std::size_t i = 0; i < end_bar; ++i) array.push_back(float_value(values.at(i)));
  return out;
}

// The same lists written as json_to_vec writes those values.

void append_field(std::string& out, double v) { append_float_value(out, v); }
void append_field(std::string& out, std::string_view v) { support::append_json_string(out, v); }
void append_field(std::string& out, std::uint64_t v) { support::append_json_integer(out, v); }
void append_field(std::string& out, std::int64_t v) { support::append_json_integer(out, v); }

void append_float_list(std::string& out, std::span<const double> values) {
  out.push_back('[');
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out.push_back(',');
    append_float_value(out, values[i]);
  }
  out.push_back(']');
}

void append_integer_list(std::string& out, std::span<const std::int64_t> values) {
  out.push_back('[');
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out.push_back(',');
    support::append_json_integer(out, values[i]);
  }
  out.push_back(']');
}

void append_conditions(std::string& out, const composition::Observations& values, std::size_t end_bar) {
  out.push_back('[');
  for (std::size_t i = 0; i < end_bar; ++i) {
    if (i != 0) out.push_back(',');
    append_float_value(out, values.at(i));
  }
  out.push_back(']');
}

void append_trades(std::string& out, std::span<const simulation::SimTrade> trades,
                   std::span<const std::int64_t> open_times) {
  out.push_back('[');
  for (std::size_t i = 0; i < trades.size(); ++i) {
    out.append(i == 0 ? "{" : ",{");
    bool first = true;
    for_each_trade_field(trades[i], open_times, [&](std::string_view key, auto value) {
      if (!first) out.push_back(',');
      first = false;
      support::append_json_string(out, key);
      out.push_back(':');
      append_field(out, value);
    });
    out.push_back('}');
  }
  out.push_back(']');
}

// Room for one number and its comma.
constexpr std::size_t kNumberBytes = 25;
// A trade object with room for long numbers.
constexpr std::size_t kTradeBytes = 12 * (16 + kNumberBytes);
// The small keys: settings, metrics, definitions, graph and the rest.
constexpr std::size_t kSmallKeysBytes = 1 << 16;

}  // namespace

BacktestReport::BacktestReport(Json keys, ReportLists lists, std::optional<simulation::Analysis> analysis)
    : keys_(std::move(keys)),
      lists_(std::move(lists)),
      analysis_(std::move(analysis)),
      native_{analysis_.has_value(), true, true, true, true} {
  assert(keys_.is_object());
  assert(std::ranges::none_of(kListKeys, [&](std::string_view key) { return native_list(key) && keys_.contains(key); }));
}

const simulation::Analysis* BacktestReport::native_analysis() const {
  return native_list("analysis") ? &*analysis_ : nullptr;
}

std::optional<BacktestReport::List> BacktestReport::native_list(std::string_view key) const {
  const auto found = std::ranges::find(kListKeys, key);
  const auto index = static_cast<std::size_t>(found - kListKeys.begin());
  if (found == kListKeys.end() || !native_[index]) return std::nullopt;
  return static_cast<List>(index);
}

Json& BacktestReport::operator[](std::string_view key) {
  if (const std::optional<List> list = native_list(key)) {
    keys_[std::string(key)] = list_value(*list);
    native_[static_cast<std::size_t>(*list)] = false;
  }
  return keys_[std::string(key)];
}

bool BacktestReport::contains(std::string_view key) const { return native_list(key) || keys_.contains(key); }

void BacktestReport::erase(std::string_view key) {
  if (const std::optional<List> list = native_list(key)) native_[static_cast<std::size_t>(*list)] = false;
  keys_.erase(std::string(key));
}

Json BacktestReport::list_value(List list) const {
  const std::span<const std::int64_t> open_times = lists_.alignment.timestamps();
  switch (list) {
    case List::analysis:
      return analysis_->to_value();
    case List::equity:
      return float_list(lists_.equity);
    case List::signals:
      return Json{{"entry", condition_values(lists_.entry, lists_.end_bar)},
                  {"exit", lists_.exit ? condition_values(*lists_.exit, lists_.end_bar) : Json(nullptr)}};
    case List::timestamps:
      return integer_list(open_times.first(lists_.end_bar));
    case List::trades:
      return collect_trade_values(lists_.trades, open_times);
  }
  return nullptr;
}

void BacktestReport::append_list(std::string& out, List list) const {
  const std::span<const std::int64_t> open_times = lists_.alignment.timestamps();
  switch (list) {
    case List::analysis:
      analysis_->append_json(out);
      return;
    case List::equity:
      append_float_list(out, lists_.equity);
      return;
    case List::signals:
      out.append(R"({"entry":)");
      append_conditions(out, lists_.entry, lists_.end_bar);
      out.append(R"(,"exit":)");
      if (lists_.exit)
        append_conditions(out, *lists_.exit, lists_.end_bar);
      else
        out.append("null");
      out.push_back('}');
      return;
    case List::timestamps:
      append_integer_list(out, open_times.first(lists_.end_bar));
      return;
    case List::trades:
      append_trades(out, lists_.trades, open_times);
      return;
  }
}

Json BacktestReport::to_value() const {
  Json out = keys_;
  for (std::size_t i = 0; i < kListKeys.size(); ++i)
    if (native_[i]) out[std::string(kListKeys[i])] = list_value(static_cast<List>(i));
  return out;
}

std::size_t BacktestReport::estimated_bytes() const {
  // Equity, two signal lists, timestamps, and the analysis's drawdown and benchmark equity.
  return kSmallKeysBytes + 6 * kNumberBytes * lists_.end_bar + kTradeBytes * lists_.trades.size();
}

JsonResult<std::string> BacktestReport::to_bytes() const { return write_bytes({}, nullptr); }

JsonResult<std::string> BacktestReport::to_bytes(std::string_view gap_key, std::size_t& gap) const {
  return write_bytes(gap_key, &gap);
}

JsonResult<std::string> BacktestReport::write_bytes(std::string_view gap_key, std::size_t* gap) const {
  std::string out;
  out.reserve(estimated_bytes());
  out.push_back('{');
  bool first = true;
  bool gap_found = gap == nullptr;
  const auto open_member = [&](std::string_view key) {
    if (!gap_found && key > gap_key) {
      *gap = out.size();
      gap_found = true;
    }
    if (!first) out.push_back(',');
    first = false;
    return support::append_json_key(out, key);
  };
  // Writes the native lists whose keys sort before `bound` (all that are left without one).
  std::size_t next_list = 0;
  const auto lists_before = [&](std::optional<std::string_view> bound) -> JsonResult<void> {
    for (; next_list < kListKeys.size() && (!bound || kListKeys[next_list] < *bound); ++next_list) {
      if (!native_[next_list]) continue;
      if (auto r = open_member(kListKeys[next_list]); !r) return r;
      append_list(out, static_cast<List>(next_list));
    }
    return {};
  };
  for (const auto& [key, value] : keys_.get_ref<const Json::object_t&>()) {
    if (auto r = lists_before(key); !r) return std::unexpected(std::move(r).error());
    if (auto r = open_member(key); !r) return std::unexpected(std::move(r).error());
    if (auto r = support::append_json(out, value); !r) return std::unexpected(std::move(r).error());
  }
  if (auto r = lists_before(std::nullopt); !r) return std::unexpected(std::move(r).error());
  if (!gap_found) *gap = out.size();
  out.push_back('}');
  return out;
}

}  // namespace velmar::runs
