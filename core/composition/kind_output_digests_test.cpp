// The SHA-256 of every kind's output over the 100,000 candles of the benchmarks, with and without
// missing candles, on every vector width the CPU has, against testdata: a kernel made faster must
// give every bit it gave before.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "composition/internal/lanes.hpp"
#include "composition/official_definitions.hpp"
#include "composition/plan_evaluation.hpp"
#include "composition/testing/candle_walk.hpp"
#include "support/digest.hpp"

namespace velmar::composition {
namespace {

using nlohmann::json;

// The candles with some missing: one in every 1,009 and a stretch of 250 in the middle, so that
// windows end next to gaps and start again after them.
Candles with_gaps(Candles c) {
  for (std::size_t i = 0; i < c.close.size(); ++i) {
    if (i % 1009 != 500 && (i < 50'000 || i >= 50'250)) continue;
    for (Observations* list : {&c.open, &c.high, &c.low, &c.close, &c.volume}) list->set_unknown(i);
  }
  return c;
}

Series series_of(const Candles& c, Observations values, Unit unit) {
  return Series{std::move(unit), c.alignment, std::move(values), 0};
}

// 1 where `a` exceeds `b`, unknown where either is.
Series signal_of(const Candles& c, const Observations& a, const Observations& b) {
  Observations out = Observations::unknown(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.is_known(i) && b.is_known(i)) out.set(i, a.values()[i] > b.values()[i] ? 1.0 : 0.0);
  }
  return series_of(c, std::move(out), Unit::signal());
}

// The input of each port: the candles, their closes (as a window where one is asked), other
// columns for a second or third series, the volumes as a ratio for the right-hand side of a product or quotient,
// and two different conditions for signal ports.
NodeInputs inputs_for(const Definition& d, const Candles& c, std::uint32_t window) {
  const std::map<std::string, const Observations*, std::less<>> columns = {
      {"right", &c.open}, {"low", &c.low}, {"high", &c.high}, {"loss", &c.open}};
  NodeInputs inputs;
  for (const PortContract& port : d.inputs) {
    if (port.shape == Shape::candles) {
      inputs.emplace(port.id, NodeValue(c));
    } else if (port.shape == Shape::windows) {
      inputs.emplace(port.id, NodeValue(Windows{series_of(c, c.close, c.unit), window}));
    } else if (port.unit == UnitRule::variable("R")) {
      inputs.emplace(port.id, NodeValue(series_of(c, c.volume, Unit::ratio())));
    } else if (port.unit == UnitRule::exact(Unit::signal())) {
      inputs.emplace(port.id, NodeValue(port.id == "right" ? signal_of(c, c.volume, c.open) : signal_of(c, c.close, c.open)));
    } else {
      auto column = columns.find(port.id);
      inputs.emplace(port.id, NodeValue(series_of(c, column != columns.end() ? *column->second : c.close, c.unit)));
    }
  }
  return inputs;
}

void add_bytes(support::Sha256& h, const void* data, std::size_t size) {
  h.update(std::string_view(static_cast<const char*>(data), size));
}

void add_observations(support::Sha256& h, const Observations& o) {
  add_bytes(h, o.values().data(), o.size() * sizeof(double));
  add_bytes(h, o.known().data(), o.size());
}

void add_axis(support::Sha256& h, const Unit& unit, const Alignment& axis, std::size_t warmup) {
  h.update(unit.to_value().dump());
  h.update(axis.market().to_value().dump());
  add_bytes(h, axis.timestamps().data(), axis.size() * sizeof(std::int64_t));
  add_bytes(h, &warmup, sizeof warmup);
}

std::string digest_of(const NodeValue& value) {
  support::Sha256 h;
  h.update(shape_to_value(value.shape()).dump());
  if (const Windows* w = value.windows()) add_bytes(h, &w->period, sizeof w->period);
  const Series* s = value.series() != nullptr ? value.series() : value.windows() ? &value.windows()->series : nullptr;
  if (s != nullptr) {
    add_axis(h, s->unit, s->alignment, s->warmup);
    add_observations(h, s->values);
  } else {
    const Candles& c = *value.candles();
    add_axis(h, c.unit, c.alignment, c.warmup);
    for (const Observations* list : {&c.open, &c.high, &c.low, &c.close, &c.volume}) add_observations(h, *list);
  }
  return h.finish_hex();
}

// Parameters beyond the defaults: long windows, and the smoothings of the stochastic.
struct Extra {
  const char* kind;
  ParamValues params;
  std::uint32_t window = 20;
};

const std::vector<Extra>& extras() {
  static const std::vector<Extra> all = {
      {"official.wma@1", {{"period", 200}}},
      {"official.hma@1", {{"period", 200}}},
      {"official.stdev@1", {{"period", 200}}},
      {"official.zscore@1", {{"period", 200}}},
      {"official.bollinger_upper@1", {{"period", 200}}},
      {"official.linreg@1", {{"period", 200}}},
      {"math.window_stdev@1", {}, 200},
      {"math.window_linreg_end@1", {}, 200},
      {"math.window_linreg_slope@1", {}, 200},
      {"official.cci@1", {{"period", 200}}},
      {"official.stochastic_k@1", {{"period", 14}, {"k_smoothing", 3}}},
      {"official.stochastic_k@1", {{"period", 200}, {"k_smoothing", 3}}},
      {"official.stochastic_d@1", {{"period", 14}, {"k_smoothing", 3}, {"d_period", 3}}},
      {"official.williams_r@1", {{"period", 200}}},
  };
  return all;
}

// Back to the run's candles needs a plan: the closes, their daily candles, and back.
Result<NodeValue> back_to_run(const Registry& registry, const Candles& c) {
  std::vector<NodeInstance> graph = {
      {"close", "official.price_series@1", {}, {}},
      {"daily", "official.to_timeframe@1", {{"series", "close"}}, {{"timeframe", "1d"}}},
      {"back", "official.back_to_run_timeframe@1", {{"series", "daily"}}, {}},
  };
  VELMAR_TRY(ExecutionPlan plan, resolve_graph(registry, graph, true, {{"close", NodeValue(c.closes())}}));
  VELMAR_TRY(ValueMap values, evaluate_plan(std::move(plan)));
  return std::move(values.at("back"));
}

// The digest of every case over `c`, named by kind, params (and window period), then `suffix`.
void add_digests(const Registry& registry, const Candles& c, const std::string& suffix, json& out) {
  auto add = [&](const std::string& kind, const ParamValues& params, std::uint32_t window, const NodeValue& value) {
    std::string name = kind + " " + json(params).dump();
    if (window != 20) name += " window " + std::to_string(window);
    out[name + suffix] = digest_of(value);
  };
  auto evaluate = [&](const std::string& kind, const ParamValues& params, std::uint32_t window) {
    const Definition& d = *registry.get(kind).value();
    auto value = d.kind == "official.back_to_run_timeframe@1"
                     ? back_to_run(registry, c)
                     : execute_definition(registry, kind, inputs_for(d, c, window), params);
    if (!value) {
      ADD_FAILURE() << kind << ": " << value.error().display();
      return;
    }
    add(kind, params, window, *value);
  };
  for (const Definition& d : registry.definitions()) {
    // World series take their values from World data, not from the candles; a run binds only
    // complete prices.
    if (d.kind == "official.world_series@1") continue;
    if (d.kind == "official.back_to_run_timeframe@1" && !suffix.empty()) continue;
    evaluate(d.kind, {}, 20);
  }
  for (const Extra& e : extras()) evaluate(e.kind, e.params, e.window);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(KindOutputDigests, EveryKindGivesTheBitsItGaveBefore) {
  const std::string golden = std::string(VELMAR_SOURCE_DIR) + "/core/composition/testdata/kind_output_digests.json";
  const json expected = json::parse(read_file(golden), nullptr, false);
  ASSERT_TRUE(expected.is_object()) << golden;
  const Registry registry = build_registry().value();
  const Candles candles = testing::candle_walk();
  const Candles gapped = with_gaps(candles);
  std::vector<internal::LaneWidth> widths = {internal::LaneWidth::sse2};
  if (__builtin_cpu_supports("avx2")) widths.push_back(internal::LaneWidth::avx2);
  const internal::LaneWidth chosen = internal::lane_width();
  for (internal::LaneWidth width : widths) {
    internal::lane_width() = width;
    json actual = json::object();
    add_digests(registry, candles, "", actual);
    add_digests(registry, gapped, " gaps", actual);
    if (actual != expected) {
      std::ofstream("kind_output_digests.json.actual", std::ios::binary) << actual.dump(2) << "\n";
      for (const auto& [name, digest] : actual.items()) {
        EXPECT_EQ(digest, expected.value(name, json())) << name << " (width " << static_cast<int>(width) << ")";
      }
      EXPECT_EQ(actual.size(), expected.size()) << "the actual digests are in kind_output_digests.json.actual";
    }
  }
  internal::lane_width() = chosen;
}

}  // namespace
}  // namespace velmar::composition
