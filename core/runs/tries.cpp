/*
 * Turns one finished run into a journal record and sums it up together with the earlier records of
 * the same strategy and market. record_try only reads the journal and adds the new record in
 * memory, so its summary counts the present run once as long as append_try_with_run_id comes
 * afterwards; appending first would count the run twice. Journal records are read through member,
 * so a malformed one yields nulls instead of an error.
 */
#include "runs/tries.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "composition/timeframe.hpp"
#include "support/text.hpp"

namespace velmar::runs {

using support::Json;

namespace {

constexpr std::size_t kMaxStrategyIdBytes = 200;

// The limit counts bytes, not characters, so 100 two-byte characters already fill it.
bool valid_strategy_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxStrategyIdBytes && support::is_valid_utf8(id) &&
         !support::has_control_character(id);
}

// A report without a numeric total gives null, so the try still counts as a run but has no say in
// the best return.
Json total_return(const Json& report) {
  if (!report.is_object()) return nullptr;
  auto metrics = report.find("metrics");
  if (metrics == report.end() || !metrics->is_object()) return nullptr;
  auto value = metrics->find("totalReturnPct");
  if (value == metrics->end() || !value->is_number()) return nullptr;
  return value->get<double>();
}

// A key's value, a missing key counting as null.
const Json& member(const Json& record, std::string_view key) {
  // Static, so the reference stays valid after the call; a found value is instead a reference into
  // record and lives only as long as that does.
  static const Json null_value;
  if (!record.is_object()) return null_value;
  auto it = record.find(key);
  return it == record.end() ? null_value : *it;
}

std::vector<Json> same_strategy_market(std::vector<Json> tries, const Json& record) {
  // A journal entry that is not an object reads as null here, which never equals the record's
  // strings, so it is dropped.
  std::erase_if(tries, [&](const Json& t) {
    return member(t, "strategy") != record["strategy"] || member(t, "market") != record["market"];
  });
  tries.push_back(record);
  return tries;
}

// Records without a text signature share the empty one and so form a single variant.
std::string signature_of(const Json& record) {
  const Json& s = member(record, "signature");
  return s.is_string() ? s.get<std::string>() : std::string();
}

Json best_return(const std::vector<Json>& tries) {
  std::optional<double> best;
  for (const Json& t : tries) {
    const Json& r = member(t, "returnPct");
    if (!r.is_number()) continue;
    const double v = r.get<double>();
    // A NaN taken as the first best would stay, since no v compares greater than it.
    if (std::isfinite(v) && (!best || v > *best)) best = v;
  }
  return best ? Json(*best) : Json(nullptr);
}

Json first_at(const std::vector<Json>& tries) {
  std::optional<std::int64_t> since;
  for (const Json& t : tries) {
    const Json& at = member(t, "at");
    // Larger unsigned values must go before the signed read below, where they could turn negative
    // and pass for the earliest time.
    if (at.is_number_unsigned() && at.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
      continue;
    if (!at.is_number_integer()) continue;
    const std::int64_t v = at.get<std::int64_t>();
    if (!since || v < *since) since = v;
  }
  return since ? Json(*since) : Json(nullptr);
}

Json summarize(const std::vector<Json>& tries, const std::string& signature, std::string market_label) {
  std::vector<std::string> distinct;
  for (const Json& t : tries) {
    std::string s = signature_of(t);
    // First appearance sets the number: signatures A, B, A give A variant 1 and B variant 2.
    if (std::ranges::find(distinct, s) == distinct.end()) distinct.push_back(std::move(s));
  }
  // The signature is always found, because the current record is already among the tries.
  const auto variant = std::ranges::find(distinct, signature) - distinct.begin() + 1;
  return Json{{"market", std::move(market_label)},
              {"variant", static_cast<std::uint64_t>(variant)},
              {"variants", static_cast<std::uint64_t>(distinct.size())},
              {"runs", static_cast<std::uint64_t>(tries.size())},
              {"bestReturnPct", best_return(tries)},
              {"since", first_at(tries)}};
}

}  // namespace

support::Result<TryOutcome> record_try(const datasets::TriesJournal& journal, std::string_view strategy_id,
                                       const datasets::DatasetManifest& manifest, std::string signature,
                                       const Json& report, std::int64_t at_ms) {
  if (!valid_strategy_id(strategy_id)) return support::fail("strategy_id", "Unknown strategy.");
  const datasets::ImportSpec& spec = manifest.spec;
  std::string market = spec.venue + "|" + spec.symbol + "|" + std::to_string(spec.interval_seconds);
  std::string label = spec.symbol + " " + composition::timeframe_label(spec.interval_seconds);
  Json record{{"strategy", strategy_id},
              {"market", std::move(market)},
              {"signature", signature},
              {"returnPct", total_return(report)},
              {"at", at_ms}};
  VELMAR_TRY(std::vector<Json> tries, journal.read_tries());
  const std::vector<Json> considered = same_strategy_market(std::move(tries), record);
  Json summary = summarize(considered, signature, std::move(label));
  return TryOutcome{std::move(record), std::move(summary)};
}

support::Result<void> append_try_with_run_id(Json record, const datasets::TriesJournal& journal, std::string_view run_id) {
  record["runId"] = run_id;
  return journal.append_try(record);
}

}  // namespace velmar::runs
