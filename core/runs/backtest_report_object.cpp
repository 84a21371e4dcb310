/*
 * Turns a finished run's report into JSON, either as a Json value or directly as text equal to
 * that value's bytes. Small members live in keys_, while the analysis, the per-bar lists and the
 * trades stay native until operator[] or erase() takes one out; native_ records which are left.
 * Writing has two steps: plan_pieces() merges both groups in key order, putting short text down at
 * once and queuing long lists as ListRuns, then deliver() has write_run() fill in the runs and
 * hands the pieces to the sinks. list_value() and plan_list() describe the same lists as Json and
 * as text, so they must change together.
 */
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
// Elements of a per-bar list, and trades, written as one piece.
constexpr std::size_t kElementsPerRun = 8192;
constexpr std::size_t kTradesPerRun = 256;
// Threads writing a report's long lists, besides one per consumer of its pieces.
constexpr std::size_t kWriteThreads = 6;

// Elements [from, to) of one of a report's long lists of `count` elements, written as one piece:
// the list's '[' with its first element, its ']' with its last.
struct ListRun {
  enum class Kind { floats, conditions, integers, trades };
  Kind kind = Kind::floats;
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t count = 0;
  std::span<const double> numbers;
  // Which conditions are known.
  std::span<const std::uint8_t> known;
  // The timestamps, or the open times the trades' times read.
  std::span<const std::int64_t> integers;
  std::span<const simulation::SimTrade> trades;
};

}  // namespace

// The pieces of a report as its members are laid out, and the list runs written later.
class ReportPlan {
 public:
  explicit ReportPlan(TextPieces& pieces) : pieces_(pieces) { pieces_.clear(); }

  [[nodiscard]] std::string& text() { return pieces_.text(); }
  void mark_gap() { pieces_.mark_gap(); }
  // The list `run` (from and to unset) as runs of at most `per` elements.
  void list(ListRun run, std::size_t per) {
    // The loop below makes no run for an empty list, so nothing would write its brackets; they go
    // in as text here.
    if (run.count == 0) {
      text().append("[]");
      return;
    }
    for (std::size_t from = 0; from < run.count; from += per) {
      run.from = from;
      run.to = std::min(run.count, from + per);
      // The job number is the index the run is about to get in runs_, so defer() comes before
      // push_back(). With 8193 elements and `per` 8192 the runs are [0, 8192) and [8192, 8193).
      pieces_.defer(runs_.size());
      runs_.push_back(run);
    }
  }
  [[nodiscard]] const ListRun& run(std::size_t job) const { return runs_[job]; }

 private:
  TextPieces& pieces_;
  std::vector<ListRun> runs_;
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
  // Nothing here checks for space: the caller must have reserved room for the longest text.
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
    // A null leaves the kept text alone, so 1.0, null, 1.0 formats the number once.
    if (!std::isfinite(v)) return put_text(p, "null");
    const auto bits = std::bit_cast<std::uint64_t>(v);
    // Comparing bits keeps 0.0 and -0.0 apart, which == would not. The size_ test serves the first
    // call: last_bits_ starts as the bits of 0.0, so without it a leading 0.0 would copy an empty
    // text.
    if (bits != last_bits_ || size_ == 0) {
      size_ = support::write_json_float(v, text_.data());
      last_bits_ = bits;
    }
    // Copies the whole array, a length fixed at compile time, but steps over size_ bytes only;
    // what follows is overwritten or cut off. So p needs kJsonFloatRoom free bytes however short
    // the number is.
    std::memcpy(p, text_.data(), text_.size());
    return p + size_;
  }

 private:
  std::array<char, support::kJsonFloatRoom> text_{};
  std::uint64_t last_bits_ = 0;
  std::size_t size_ = 0;
};

// Elements [run.from, run.to) with their commas, `put(i, p)` writing element i at p with room
// for `room` bytes and answering where it ended.
template <class Put>
void put_elements(std::string& out, const ListRun& run, std::size_t room, Put put) {
  const std::size_t size = out.size();
  // Grows the string once to the worst case and returns the length really used, which drops the
  // bytes past p. Growing may move the text, so p is taken from buf and not from `out`.
  out.resize_and_overwrite(size + (run.to - run.from) * room, [&](char* buf, std::size_t) {
    char* p = buf + size;
    for (std::size_t i = run.from; i < run.to; ++i) {
      // Tests the index in the whole list, not in the run: a run starting at 8192 opens with the
      // comma that parts it from the run before.
      if (i != 0) *p++ = ',';
      p = put(i, p);
    }
    return static_cast<std::size_t>(p - buf);
  });
}

// A trade object: its keys are plain ASCII, so each member is its quoted key and its value.
constexpr std::size_t kTradeRoom = 12 * (16 + kElementRoom);

// kTradeRoom allows 12 members with 16 bytes beside each value: a ten-letter key such as
// entryPrice takes 14 of them with its quotes, colon and comma. A further member or a much longer
// key needs more room there. `floats` is shared by all fields, so a price equal to the float
// written just before it reuses its text.
char* put_trade(char* p, const simulation::SimTrade& trade, std::span<const std::int64_t> open_times, FloatPut& floats) {
  const auto put_value = [&](char* at, auto v) {
    using Value = decltype(v);
    // Strings are written without escaping, so they must be plain ASCII with no quote or
    // backslash. A field type that is none of double, string_view or integral fails to build in
    // put_integer().
    if constexpr (std::is_same_v<Value, double>) {
      return floats(v, at);
    } else if constexpr (std::is_same_v<Value, std::string_view>) {
      *at++ = '"';
      at = put_text(at, v);
      *at++ = '"';
      return at;
    } else {
      return put_integer(at, v);
    }
  };
  *p++ = '{';
  bool first = true;
  // The order in which the fields are visited becomes the order of the bytes, so it must be the
  // sorted order a JSON object has.
  for_each_trade_field(trade, open_times, [&](std::string_view key, auto value) {
    if (!first) *p++ = ',';
    first = false;
    *p++ = '"';
    p = put_text(p, key);
    p = put_text(p, "\":");
    p = put_value(p, value);
  });
  *p++ = '}';
  return p;
}

// Appends the run's piece of its list as json_to_vec writes the list.
void write_run(const ListRun& run, std::string& out) {
  // A run that covers its whole list passes both this test and the one at the end, and so gets
  // both brackets.
  if (run.from == 0) out.push_back('[');
  // One per run, because runs are written on several threads at once and the kept text must not be
  // shared between them.
  FloatPut floats;
  switch (run.kind) {
    case ListRun::Kind::floats:
      put_elements(out, run, kElementRoom, [&](std::size_t i, char* p) { return floats(run.numbers[i], p); });
      break;
    case ListRun::Kind::conditions:
      put_elements(out, run, kElementRoom, [&](std::size_t i, char* p) {
        return run.known[i] != 0 ? floats(run.numbers[i], p) : put_text(p, "null");
      });
      break;
    case ListRun::Kind::integers:
      put_elements(out, run, kElementRoom, [&](std::size_t i, char* p) { return put_integer(p, run.integers[i]); });
      break;
    case ListRun::Kind::trades:
      put_elements(out, run, kTradeRoom,
                   [&](std::size_t i, char* p) { return put_trade(p, run.trades[i], run.integers, floats); });
      break;
  }
  if (run.to == run.count) out.push_back(']');
}

ListRun float_run(std::span<const double> values) {
  ListRun run;
  run.count = values.size();
  run.numbers = values;
  return run;
}

void plan_conditions(ReportPlan& plan, const composition::Observations& values, std::size_t end_bar) {
  ListRun run;
  run.kind = ListRun::Kind::conditions;
  run.count = end_bar;
  // first() does not check its argument: end_bar must not exceed the number of observations. The
  // spans point into the report, which has to stay unchanged until the runs are written.
  run.numbers = values.values().first(end_bar);
  run.known = values.known().first(end_bar);
  plan.list(run, kElementsPerRun);
}

void plan_integers(ReportPlan& plan, std::span<const std::int64_t> values) {
  ListRun run;
  run.kind = ListRun::Kind::integers;
  run.count = values.size();
  run.integers = values;
  plan.list(run, kElementsPerRun);
}

void plan_trades(ReportPlan& plan, std::span<const simulation::SimTrade> trades,
                 std::span<const std::int64_t> open_times) {
  ListRun run;
  run.kind = ListRun::Kind::trades;
  run.count = trades.size();
  run.integers = open_times;
  run.trades = trades;
  plan.list(run, kTradesPerRun);
}

// The analysis with its per-bar lists (the drawdown, the benchmark's equity) as list runs, the
// rest as Analysis::append_json writes it.
void plan_analysis(ReportPlan& plan, const simulation::Analysis& analysis) {
  // Every member named, so that one added to either struct fails to build here.
  std::optional<simulation::Benchmark> benchmark;
  // Keeps the figures and leaves the equity list empty; a missing benchmark stays missing, so the
  // shell writes it as the full analysis would.
  if (const auto& b = analysis.benchmark) benchmark = {{}, b->entry_bar, b->total_return_pct, b->max_drawdown_pct};
  const simulation::Analysis shell{std::move(benchmark), {}, analysis.stats, analysis.monthly_returns,
                                   analysis.yearly_returns};
  std::string text;
  shell.append_json(text);
  struct Long {
    std::size_t at;
    std::string_view marker;
    std::span<const double> values;
  };
  std::vector<Long> longs;
  const auto add = [&](std::string_view marker, std::span<const double> values) {
    longs.push_back({text.find(marker), marker, values});
  };
  add(R"("drawdownPct":[])", analysis.drawdown_pct);
  if (analysis.benchmark) add(R"("equity":[])", analysis.benchmark->equity);
  // Without an exact marker there is no place to cut, so the whole analysis goes in as text: the
  // same bytes, only not split into runs.
  if (std::ranges::any_of(longs, [](const Long& l) { return l.at == std::string::npos; })) {
    analysis.append_json(plan.text());
    return;
  }
  // The loop moves forward through the text, so the cuts must be in the order the members were
  // written, whatever the order of the add() calls.
  std::ranges::sort(longs, {}, &Long::at);
  std::size_t from = 0;
  for (const Long& l : longs) {
    // The offset of the '[': the marker ends in an empty pair of brackets. For "equity":[] of 11
    // characters it is l.at + 9. `from` then skips the pair, since plan.list() writes its own.
    const std::size_t list_at = l.at + l.marker.size() - 2;
    plan.text().append(text, from, list_at - from);
    plan.list(float_run(l.values), kElementsPerRun);
    from = list_at + 2;
  }
  plan.text().append(text, from);
}

}  // namespace

BacktestReport::BacktestReport(Json keys, ReportLists lists, std::optional<simulation::Analysis> analysis)
    : keys_(std::move(keys)),
      lists_(std::move(lists)),
      analysis_(std::move(analysis)),
      native_{analysis_.has_value(), true, true, true, true} {
  assert(keys_.is_object());
  // A key held in both places would be written twice, as plan_pieces() merges the two groups
  // without looking for equal keys.
  assert(std::ranges::none_of(kListKeys, [&](std::string_view key) { return native_list(key) && keys_.contains(key); }));
}

const simulation::Analysis* BacktestReport::native_analysis() const {
  // The test is whether the optional holds a value; List::analysis being 0 does not make it false.
  return native_list("analysis") ? &*analysis_ : nullptr;
}

std::optional<BacktestReport::List> BacktestReport::native_list(std::string_view key) const {
  const auto found = std::ranges::find(kListKeys, key);
  const auto index = static_cast<std::size_t>(found - kListKeys.begin());
  // The end test has to come first: for an unknown key `index` is 5, one past the last element of
  // native_.
  if (found == kListKeys.end() || !native_[index]) return std::nullopt;
  return static_cast<List>(index);
}

Json& BacktestReport::operator[](std::string_view key) {
  if (const std::optional<List> list = native_list(key)) {
    // The list's contents are copied before the flag is cleared, so a change to one part, such as
    // signals.exit, keeps the rest. A plain read through this operator converts the list too, and
    // later writes then take the JSON path for it.
    keys_[std::string(key)] = list_value(*list);
    native_[static_cast<std::size_t>(*list)] = false;
  }
  return keys_[std::string(key)];
}

bool BacktestReport::contains(std::string_view key) const { return native_list(key) || keys_.contains(key); }

void BacktestReport::erase(std::string_view key) {
  // Clears the flag only; the data stays in lists_. Erasing "timestamps" therefore does not take
  // the trades' times away, which read the same alignment.
  if (const std::optional<List> list = native_list(key)) native_[static_cast<std::size_t>(*list)] = false;
  keys_.erase(std::string(key));
}

Json BacktestReport::list_value(List list) const {
  // Kept whole for the trades and cut to end_bar for "timestamps" only, because a trade may exit
  // at a bar past the last one reported.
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

void BacktestReport::plan_list(ReportPlan& plan, List list) const {
  const std::span<const std::int64_t> open_times = lists_.alignment.timestamps();
  switch (list) {
    case List::analysis:
      plan_analysis(plan, *analysis_);
      return;
    case List::equity:
      plan.list(float_run(lists_.equity), kElementsPerRun);
      return;
    case List::signals:
      // "entry" goes before "exit" because a JSON object sorts its keys that way.
      plan.text().append(R"({"entry":)");
      plan_conditions(plan, lists_.entry, lists_.end_bar);
      plan.text().append(R"(,"exit":)");
      if (lists_.exit)
        plan_conditions(plan, *lists_.exit, lists_.end_bar);
      else
        plan.text().append("null");
      plan.text().push_back('}');
      return;
    case List::timestamps:
      plan_integers(plan, open_times.first(lists_.end_bar));
      return;
    case List::trades:
      plan_trades(plan, lists_.trades, open_times);
      return;
  }
}

Json BacktestReport::to_value() const {
  Json out = keys_;
  for (std::size_t i = 0; i < kListKeys.size(); ++i)
    if (native_[i]) out[std::string(kListKeys[i])] = list_value(static_cast<List>(i));
  return out;
}

JsonResult<std::string> BacktestReport::to_bytes() const {
  std::size_t gap = 0;
  return to_bytes({}, gap);
}

JsonResult<std::string> BacktestReport::to_bytes(std::string_view gap_key, std::size_t& gap) const {
  std::string out;
  TextPieces pieces;
  const PieceSink sinks[] = {{[&](std::string_view piece) { out.append(piece); }, [&] { gap = out.size(); }}};
  if (auto r = write_pieces(pieces, gap_key, sinks); !r) return std::unexpected(std::move(r).error());
  return out;
}

JsonResult<WrittenReport> BacktestReport::write_into(std::string& out, std::string_view gap_key,
                                                     TextPieces& pieces) const {
  WrittenReport written;
  support::Sha256 hash;
  // Emptied before planning, so after an error the caller finds an empty buffer and not the
  // previous report.
  out.clear();
  const PieceSink sinks[] = {{[&](std::string_view piece) { out.append(piece); }, [&] { written.gap = out.size(); }},
                             {[&](std::string_view piece) { hash.update(piece); }}};
  if (auto r = write_pieces(pieces, gap_key, sinks); !r) return std::unexpected(std::move(r).error());
  written.sha256 = hash.finish_hex();
  return written;
}

JsonResult<void> BacktestReport::write_pieces(TextPieces& pieces, std::string_view gap_key,
                                              std::span<const PieceSink> sinks) const {
  ReportPlan plan(pieces);
  // Errors come from planning alone, before a sink has received a byte. The plan must outlive
  // deliver(), whose jobs look up their runs in it.
  if (auto r = plan_pieces(plan, gap_key); !r) return r;
  pieces.deliver(sinks, kWriteThreads, [&](std::size_t job, std::string& text) { write_run(plan.run(job), text); });
  return {};
}

JsonResult<void> BacktestReport::plan_pieces(ReportPlan& plan, std::string_view gap_key) const {
  plan.text().push_back('{');
  bool first = true;
  bool gap_found = false;
  const auto open_member = [&](std::string_view key) {
    // Marked before the comma of the first key that sorts after gap_key. With "equity" and
    // "signals" around "runId", the gap is the comma in front of "signals"; before the first
    // member it is just after the '{'.
    if (!gap_found && key > gap_key) {
      plan.mark_gap();
      gap_found = true;
    }
    std::string& out = plan.text();
    if (!first) out.push_back(',');
    first = false;
    return support::append_json_key(out, key);
  };
  // Plans the native lists whose keys sort before `bound` (all that are left without one).
  std::size_t next_list = 0;
  // next_list lives outside the lambda and only moves up, so each list is considered once over all
  // the calls.
  const auto lists_before = [&](std::optional<std::string_view> bound) -> JsonResult<void> {
    for (; next_list < kListKeys.size() && (!bound || kListKeys[next_list] < *bound); ++next_list) {
      if (!native_[next_list]) continue;
      if (auto r = open_member(kListKeys[next_list]); !r) return r;
      plan_list(plan, static_cast<List>(next_list));
    }
    return {};
  };
  for (const auto& [key, value] : keys_.get_ref<const Json::object_t&>()) {
    // keys_ iterates in ascending order, so writing the smaller list keys first merges two sorted
    // sequences: with "a" and "zeta" in keys_, the native lists land between them.
    if (auto r = lists_before(key); !r) return r;
    if (auto r = open_member(key); !r) return r;
    if (auto r = support::append_json(plan.text(), value); !r) return r;
  }
  if (auto r = lists_before(std::nullopt); !r) return r;
  // No key sorted after gap_key, so its member would be the last one, right before the '}'.
  if (!gap_found) plan.mark_gap();
  plan.text().push_back('}');
  return {};
}

}  // namespace velmar::runs
