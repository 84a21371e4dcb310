#include "runs/backtest_report_object.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <type_traits>

#include "runs/trade_value.hpp"
#include "simulation/json_number.hpp"
#include "support/digest.hpp"
#include "support/number_format.hpp"

namespace velmar::runs {

using simulation::float_value;
using support::Json;
using support::JsonResult;

namespace {

// Room for one list element, its comma included: a float (kJsonFloatRoom), an integer or null.
constexpr std::size_t kElementRoom = support::kJsonFloatRoom + 1;
// Elements written between two looks at how much text is waiting to be hashed.
constexpr std::size_t kElementsPerPiece = 2048;
// Text hashed at once, small enough to be hashed while it is still in the cache.
constexpr std::size_t kHashPiece = std::size_t{64} << 10;

}  // namespace

// The report's text as it grows, hashed piece by piece when a hash is asked for.
class ReportText {
 public:
  ReportText(std::string& out, support::Sha256* hash) : out_(out), hash_(hash) {}

  [[nodiscard]] std::string& out() { return out_; }
  // Hashes the text written since the last call once there is a piece of it.
  void hash_pieces() {
    if (out_.size() - hashed_ >= kHashPiece) hash_written();
  }
  void hash_written() {
    if (hash_ == nullptr) return;
    hash_->update(std::string_view(out_).substr(hashed_));
    hashed_ = out_.size();
  }

  // Writes elements [0, n) of a list, `put(i, p)` writing element i at p with room for
  // kElementRoom bytes and answering where it ended.
  template <class Put>
  void list(std::size_t n, Put put) {
    out_.push_back('[');
    for (std::size_t from = 0; from < n; from += kElementsPerPiece) {
      const std::size_t to = std::min(n, from + kElementsPerPiece);
      const std::size_t size = out_.size();
      out_.resize_and_overwrite(size + (to - from) * kElementRoom, [&](char* buf, std::size_t) {
        char* p = buf + size;
        for (std::size_t i = from; i < to; ++i) {
          if (i != 0) *p++ = ',';
          p = put(i, p);
        }
        return static_cast<std::size_t>(p - buf);
      });
      hash_pieces();
    }
    out_.push_back(']');
  }

 private:
  std::string& out_;
  support::Sha256* hash_;
  std::size_t hashed_ = 0;
};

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

// The same lists written as json_to_vec writes those values, straight into the report's text.

char* put_text(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

char* put_integer(char* p, std::integral auto v) { return std::to_chars(p, p + kElementRoom, v).ptr; }

// Floats as append_float_value writes them. The per-bar lists repeat a value while nothing moves
// (equity out of the market, a condition that holds), so a float equal to the one before copies
// its text.
class FloatPut {
 public:
  char* operator()(double v, char* p) {
    if (!std::isfinite(v)) return put_text(p, "null");
    const auto bits = std::bit_cast<std::uint64_t>(v);
    if (bits != last_bits_ || size_ == 0) {
      size_ = support::write_json_float(v, text_.data());
      last_bits_ = bits;
    }
    std::memcpy(p, text_.data(), text_.size());
    return p + size_;
  }

 private:
  std::array<char, support::kJsonFloatRoom> text_{};
  std::uint64_t last_bits_ = 0;
  std::size_t size_ = 0;
};

void append_float_list(ReportText& text, std::span<const double> values) {
  FloatPut put;
  text.list(values.size(), [&](std::size_t i, char* p) { return put(values[i], p); });
}

void append_integer_list(ReportText& text, std::span<const std::int64_t> values) {
  text.list(values.size(), [&](std::size_t i, char* p) { return put_integer(p, values[i]); });
}

void append_conditions(ReportText& text, const composition::Observations& values, std::size_t end_bar) {
  const std::span<const double> numbers = values.values();
  const std::span<const std::uint8_t> known = values.known();
  FloatPut put;
  text.list(end_bar, [&](std::size_t i, char* p) { return known[i] != 0 ? put(numbers[i], p) : put_text(p, "null"); });
}

// A trade object: its keys are plain ASCII, so each member is its quoted key and its value.
constexpr std::size_t kTradeRoom = 12 * (16 + kElementRoom);

void append_trades(ReportText& text, std::span<const simulation::SimTrade> trades,
                   std::span<const std::int64_t> open_times) {
  std::string& out = text.out();
  FloatPut floats;
  const auto put_value = [&](char* p, auto v) {
    using Value = decltype(v);
    if constexpr (std::is_same_v<Value, double>) {
      return floats(v, p);
    } else if constexpr (std::is_same_v<Value, std::string_view>) {
      *p++ = '"';
      p = put_text(p, v);
      *p++ = '"';
      return p;
    } else {
      return put_integer(p, v);
    }
  };
  out.push_back('[');
  for (std::size_t i = 0; i < trades.size(); ++i) {
    const std::size_t size = out.size();
    out.resize_and_overwrite(size + kTradeRoom, [&](char* buf, std::size_t) {
      char* p = buf + size;
      if (i != 0) *p++ = ',';
      *p++ = '{';
      bool first = true;
      for_each_trade_field(trades[i], open_times, [&](std::string_view key, auto value) {
        if (!first) *p++ = ',';
        first = false;
        *p++ = '"';
        p = put_text(p, key);
        p = put_text(p, "\":");
        p = put_value(p, value);
      });
      *p++ = '}';
      return static_cast<std::size_t>(p - buf);
    });
    text.hash_pieces();
  }
  out.push_back(']');
}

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

void BacktestReport::append_list(ReportText& text, List list) const {
  const std::span<const std::int64_t> open_times = lists_.alignment.timestamps();
  std::string& out = text.out();
  switch (list) {
    case List::analysis:
      analysis_->append_json(out);
      return;
    case List::equity:
      append_float_list(text, lists_.equity);
      return;
    case List::signals:
      out.append(R"({"entry":)");
      append_conditions(text, lists_.entry, lists_.end_bar);
      out.append(R"(,"exit":)");
      if (lists_.exit)
        append_conditions(text, *lists_.exit, lists_.end_bar);
      else
        out.append("null");
      out.push_back('}');
      return;
    case List::timestamps:
      append_integer_list(text, open_times.first(lists_.end_bar));
      return;
    case List::trades:
      append_trades(text, lists_.trades, open_times);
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
  return kSmallKeysBytes + 6 * kElementRoom * lists_.end_bar + kTradeRoom * lists_.trades.size();
}

JsonResult<std::string> BacktestReport::to_bytes() const {
  std::string out;
  if (auto r = write_bytes(out, {}, nullptr, nullptr); !r) return std::unexpected(std::move(r).error());
  return out;
}

JsonResult<std::string> BacktestReport::to_bytes(std::string_view gap_key, std::size_t& gap) const {
  std::string out;
  if (auto r = write_bytes(out, gap_key, &gap, nullptr); !r) return std::unexpected(std::move(r).error());
  return out;
}

JsonResult<WrittenReport> BacktestReport::write_into(std::string& out, std::string_view gap_key) const {
  WrittenReport written;
  support::Sha256 hash;
  if (auto r = write_bytes(out, gap_key, &written.gap, &hash); !r) return std::unexpected(std::move(r).error());
  written.sha256 = hash.finish_hex();
  return written;
}

JsonResult<void> BacktestReport::write_bytes(std::string& out, std::string_view gap_key, std::size_t* gap,
                                             support::Sha256* hash) const {
  out.clear();
  out.reserve(estimated_bytes());
  ReportText text(out, hash);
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
      append_list(text, static_cast<List>(next_list));
      text.hash_pieces();
    }
    return {};
  };
  for (const auto& [key, value] : keys_.get_ref<const Json::object_t&>()) {
    if (auto r = lists_before(key); !r) return r;
    if (auto r = open_member(key); !r) return r;
    if (auto r = support::append_json(out, value); !r) return r;
    text.hash_pieces();
  }
  if (auto r = lists_before(std::nullopt); !r) return r;
  if (!gap_found) *gap = out.size();
  out.push_back('}');
  text.hash_written();
  return {};
}

}  // namespace velmar::runs
