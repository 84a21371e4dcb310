/*
 * Judges a run report by reading a few of its JSON paths and stores the result under "verdict".
 * The overall stamp is worked out first, because the held-out stamp depends on it; the finding is
 * chosen independently from the ablation components. Both build_verdict overloads share
 * verdict_value and differ in where the excess return comes from. Absent or wrongly typed values
 * lead to a cautious stamp or a null, not to an error.
 */
#include "runs/verdict.hpp"

#include <compare>
#include <initializer_list>
#include <optional>

#include "simulation/json_number.hpp"
#include "simulation/metrics.hpp"

namespace velmar::runs {

namespace {

using support::Json;

// The value at `path`, or null when a key is missing or a step is not an object.
const Json& at_path(const Json& value, std::initializer_list<const char*> path) {
  // Static, so the returned reference outlives the call; otherwise it points into value, which
  // must stay alive and unchanged.
  static const Json kNull = nullptr;
  const Json* current = &value;
  for (const char* key : path) {
    if (!current->is_object()) return kNull;
    auto found = current->find(key);
    if (found == current->end()) return kNull;
    current = &*found;
  }
  return *current;
}

std::optional<double> number(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// Unsigned values are tested first because is_number_integer accepts them too, and a large one
// could turn negative in a signed read. A float such as 30.0 is not an integer and gives false.
bool positive_integer(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() > 0;
  if (value.is_number_integer()) return value.get<std::int64_t>() > 0;
  return false;
}

// The analysis's excess return as the report's JSON holds it.
std::optional<double> excess_return(const Json& report) {
  return number(at_path(report, {"analysis", "stats", "excessReturnPct"}));
}

const char* stamp_of(const Json& report, std::optional<double> excess) {
  // The order ranks the reasons: a run with no trades says so even when its sample is also low or
  // its benchmark is missing.
  if (!positive_integer(at_path(report, {"metrics", "trades"}))) return "no_trades";
  const Json& low_sample = at_path(report, {"metrics", "lowSample"});
  // Only an explicit false passes; a missing, null or text flag counts as a low sample.
  if (!low_sample.is_boolean() || low_sample.get<bool>()) return "too_few_trades";
  if (!excess) return "no_benchmark";
  // Equalling the benchmark counts as beating it, and -0.0 passes as well.
  return *excess >= 0 ? "beat" : "lagged";
}

Json held_out_stamp_of(const Json& report, std::string_view stamp) {
  const Json& validation = at_path(report, {"validation"});
  if (validation.is_null()) return nullptr;
  // Too few trades overall settles the held-out question too. A "no_benchmark" stamp does not stop
  // here, since the validation part brings its own benchmark returns.
  if (stamp == "too_few_trades" || stamp == "no_trades") return stamp;
  if (!positive_integer(at_path(validation, {"outOfSample", "trades"}))) return "no_trades_held_out";
  auto in_return = number(at_path(validation, {"inSample", "returnPct"}));
  auto in_benchmark = number(at_path(validation, {"inSample", "benchmarkReturnPct"}));
  auto out_return = number(at_path(validation, {"outOfSample", "returnPct"}));
  auto out_benchmark = number(at_path(validation, {"outOfSample", "benchmarkReturnPct"}));
  if (!in_return || !in_benchmark || !out_return || !out_benchmark) return "no_benchmark";
  // Returns of 2.0 against 1.0 inside and 1.0 against 1.5 outside give +1.0 and -0.5, so
  // "did_not_hold_up".
  const bool inside = *in_return - *in_benchmark >= 0;
  const bool outside = *out_return - *out_benchmark >= 0;
  if (inside) return outside ? "held_up" : "did_not_hold_up";
  return outside ? "held_out_only" : "lagged_both";
}

// A missing or non-numeric contribution takes part in the comparisons as 0.
double contribution(const Json& component) { return number(at_path(component, {"returnContributionPp"})).value_or(0); }

bool has_effect(const Json& component, std::string_view effect) {
  const Json& value = at_path(component, {"effect"});
  return value.is_string() && value.get_ref<const std::string&>() == effect;
}

// The chosen component and the finding kind; the comparisons use the total order of doubles.
Json finding_of(const Json& report) {
  const Json& components = at_path(report, {"ablation", "components"});
  if (!components.is_array()) return nullptr;
  // These point into the report, so it must not change before the finding is built.
  const Json* lowest_hurt = nullptr;
  const Json* first_none = nullptr;
  const Json* highest_helped = nullptr;
  for (const Json& c : components) {
    if (has_effect(c, "hurt")) {
      // Strictly less keeps the first of equal values: -1, -2, -2 picks the second component.
      if (!lowest_hurt || std::strong_order(contribution(c), contribution(*lowest_hurt)) < 0) lowest_hurt = &c;
    } else if (has_effect(c, "none")) {
      if (!first_none) first_none = &c;
    } else if (has_effect(c, "helped")) {
      // Here an equal value replaces the earlier one, so 2, 3, 3, 1 picks the third component. The
      // total order also ranks a positive NaN above infinity.
      if (!highest_helped || std::strong_order(contribution(c), contribution(*highest_helped)) >= 0) {
        highest_helped = &c;
      }
    }
  }
  // Kind outranks size: a "hurt" component wins over a "helped" one however large the latter's
  // contribution.
  if (lowest_hurt) return verdict_components("costs_return", *lowest_hurt);
  if (first_none) return verdict_components("no_effect", *first_none);
  if (highest_helped) return verdict_components("adds_most", *highest_helped);
  return nullptr;
}

Json verdict_value(const Json& report, std::optional<double> excess) {
  const char* stamp = stamp_of(report, excess);
  return {{"formatVersion", 1},
          {"minTrades", simulation::kMinTrades},
          {"stamp", stamp},
          {"heldOutStamp", held_out_stamp_of(report, stamp)},
          {"finding", finding_of(report)}};
}

}  // namespace

Json verdict_components(std::string_view kind, const Json& component) {
  // The contribution falls back to 0.0, while the other copied fields become null when the
  // component lacks them.
  return {{"kind", kind},
          {"label", at_path(component, {"label"})},
          {"role", at_path(component, {"role"})},
          {"contributionPp", simulation::float_value(contribution(component))},
          {"returnWithoutPct", at_path(component, {"metrics", "totalReturnPct"})},
          {"tradesWithout", at_path(component, {"metrics", "trades"})}};
}

Json build_verdict(Json report) {
  Json verdict = verdict_value(report, excess_return(report));
  report["verdict"] = std::move(verdict);
  return report;
}

BacktestReport build_verdict(BacktestReport report) {
  const simulation::Analysis* analysis = report.native_analysis();
  // The native figure goes through float_value so that number sees it in its JSON form; if that is
  // null, the excess is empty and the stamp can become "no_benchmark".
  const std::optional<double> excess = analysis
                                           ? number(simulation::float_value(analysis->stats.excess_return_pct))
                                           : excess_return(report.json_keys());
  Json verdict = verdict_value(report.json_keys(), excess);
  report["verdict"] = std::move(verdict);
  return report;
}

}  // namespace velmar::runs
