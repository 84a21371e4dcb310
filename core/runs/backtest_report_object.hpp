#pragma once
// The report of a backtest run: the small keys as one JSON object, the analysis, the per-bar lists
// ("equity", "signals", "timestamps") and the trades kept as the run made them, so that a report of 100,000
// candles is neither built nor freed as JSON. It reads and changes like a JSON object.
//   report["aiCutoff"] = cutoff;     // a small key, set as on a JSON object
//   report.erase("eventContext");
//   auto bytes = report.to_bytes();   // json_to_vec(report.to_value()), JsonResult<std::string>
//   auto written = report.write_into(buffer, "runId", pieces);   // the same bytes in `buffer`, and their SHA-256
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "composition/alignment.hpp"
#include "composition/observations.hpp"
#include "runs/report_pieces.hpp"
#include "simulation/analysis.hpp"
#include "simulation/simulation.hpp"
#include "support/digest.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// The large parts of a report as the run made them. Each list covers the bars before `end_bar`.
struct ReportLists {
  // The open times of every candle; "timestamps" and the trades' times read them.
  composition::Alignment alignment;
  std::size_t end_bar = 0;
  std::vector<double> equity;
  // The entry and exit conditions per bar ("signals"); no exit condition is null.
  composition::Observations entry;
  std::optional<composition::Observations> exit;
  std::vector<simulation::SimTrade> trades;
};

// A report written into a caller's buffer.
struct WrittenReport {
  // Where a member the report does not hold would go (see BacktestReport::to_bytes).
  std::size_t gap = 0;
  // sha256_hex of the bytes, taken as they were written.
  std::string sha256;
};

class ReportPlan;

class BacktestReport {
 public:
  // `keys` is a JSON object that holds none of the lists' keys, nor "analysis" when `analysis` is given.
  BacktestReport(support::Json keys, ReportLists lists, std::optional<simulation::Analysis> analysis = std::nullopt);

  // The value of `key`, inserted as null when missing, as on a JSON object. A list's key turns
  // that list into a JSON value first.
  [[nodiscard]] support::Json& operator[](std::string_view key);
  [[nodiscard]] bool contains(std::string_view key) const;
  void erase(std::string_view key);

  // Every key that is held as a JSON value: all but the lists still kept as the run made them.
  [[nodiscard]] const support::Json& json_keys() const { return keys_; }
  // The analysis while it is kept as the run made it, else null.
  [[nodiscard]] const simulation::Analysis* native_analysis() const;

  // The whole report as one JSON object.
  [[nodiscard]] support::Json to_value() const;
  // Exactly json_to_vec(to_value()), written without building the lists as JSON.
  [[nodiscard]] support::JsonResult<std::string> to_bytes() const;
  // The same, and in `gap` where a member `gap_key` that the report does not hold would go: the
  // offset of the ',' or '}' after the members that sort before it, 1 when none does.
  [[nodiscard]] support::JsonResult<std::string> to_bytes(std::string_view gap_key, std::size_t& gap) const;
  // The same bytes in `out` (emptied first, its memory kept) and hashed, written through `pieces`.
  [[nodiscard]] support::JsonResult<WrittenReport> write_into(std::string& out, std::string_view gap_key,
                                                              TextPieces& pieces) const;
  // The same bytes handed to every sink in pieces as they are written on several threads, each
  // sink's gap() called where a member `gap_key` would go. `pieces` keeps its memory for the next
  // report, so that a report written again takes no new memory.
  [[nodiscard]] support::JsonResult<void> write_pieces(TextPieces& pieces, std::string_view gap_key,
                                                       std::span<const PieceSink> sinks) const;

 private:
  // The lists in ascending order of their keys.
  enum class List : std::size_t { analysis, equity, signals, timestamps, trades };
  static constexpr std::array<std::string_view, 5> kListKeys = {"analysis", "equity", "signals", "timestamps",
                                                                "trades"};

  [[nodiscard]] std::optional<List> native_list(std::string_view key) const;
  [[nodiscard]] support::Json list_value(List list) const;
  void plan_list(ReportPlan& plan, List list) const;
  [[nodiscard]] support::JsonResult<void> plan_pieces(ReportPlan& plan, std::string_view gap_key) const;

  support::Json keys_;
  ReportLists lists_;
  std::optional<simulation::Analysis> analysis_;
  // Which lists are still native; one turned into JSON or erased is not.
  std::array<bool, kListKeys.size()> native_;
};

}  // namespace velmar::runs
