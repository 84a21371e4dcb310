/*
 * Defines the moving averages and the three kinds that close the indicator list. An average is
 * either one built-in operation or a graph of steps wired by id, and both forms share a row type
 * that `moving_average_definitions` converts in table order. Shift, rising and falling bypass that
 * table: they are built directly, then receive their parameters. The kind tests pin the resulting
 * order.
 */
#include "composition/moving_average_kinds.hpp"

#include "composition/comparison_kinds.hpp"
#include "composition/definition_builders.hpp"
#include "composition/indicator_frame.hpp"

namespace velmar::composition {

namespace {

constexpr const char* kGroup = "Moving averages";

// The id is fixed to "period", the name the composed averages below look up. Rows needing another
// minimum or label call `number_param` themselves.
ParamSpec average_period(double default_value, double max) {
  return number_param("period", "Period", default_value, 1, max, 1);
}

// HMA starts at period 2 because p/2 is rounded down, and period 1 would leave its inner average
// with an empty window. TRIMA chains two simple averages: for p=4 they span 2 and 3 prices, and 2
// + 3 - 1 = 4 matches its stated warm-up.
std::vector<IndicatorSpec> moving_average_specs() {
  // DEMA with p=2 on 1,2,3 has EMAs 1.5 and 2.5, whose own EMA starts at 2, so the first value is
  // 2 * 2.5 - 2 = 3. TEMA scales the gap EMA1 - EMA2 once by 3, which equals the two separate
  // products of its formula. KAMA on 1,2,3 with n=2 has efficiency 2/2 = 1, speed (2/3)^2 = 4/9,
  // and so 2 + 4/9 * (3 - 2) = 22/9.
  return {
      {"official.ema@1",
       "Exponential Moving Average",
       kGroup,
       {average_period(20, 100'000)},
       Body{Primitive(Operation::exponential_mean)},
       "EMA(t) = EMA(t-1) + 2/(p+1) * (price(t) - EMA(t-1)), seeded with the simple average of the first p prices. "
       "Recent prices weigh more than in a simple average.",
       "The first value needs p prices.",
       "Prices 1,2,3,4,5 with p=3 -> null,null,2,3,4"},
      {"official.wma@1",
       "Weighted Moving Average",
       kGroup,
       {average_period(20, 1'000)},
       Body{Primitive(Operation::weighted_mean)},
       "WMA(t) = sum(k * price(t-p+k), k=1..p) / (p(p+1)/2). The newest price weighs p, the oldest 1.",
       "The first value needs p prices.",
       "Prices 1,2,4 with p=2 -> null,5/3,10/3"},
      {"official.smma@1",
       "Smoothed Moving Average (RMA)",
       kGroup,
       {average_period(14, 100'000)},
       Body{Composition{{composite_step("smma", "math.wilder_mean@1", {{"series", Source::input("series")}},
                                        {{"period", Binding::parameter("period")}})},
                        "smma"}},
       "SMMA(t) = SMMA(t-1) * (p-1)/p + price(t)/p, seeded with the simple average of the first p prices. The "
       "average RSI uses, also called RMA or Wilder's average.",
       "The first value needs p prices.",
       "Prices 1,1,0,2,1 with p=3 -> null,null,2/3,10/9,29/27"},
      {"official.dema@1",
       "Double Exponential Moving Average",
       kGroup,
       {average_period(20, 100'000)},
       Body{Composition{
           {ema_step("ema", Source::input("series"), "period"), ema_step("ema_of_ema", Source::step("ema"), "period"),
            scale_step("twice", Source::step("ema"), 2),
            pair_step("dema", "math.subtract@1", Source::step("twice"), Source::step("ema_of_ema"))},
           "dema"}},
       "DEMA = 2 * EMA(price) - EMA(EMA(price)). Follows price with less delay than an EMA.",
       "The first value needs 2p-1 prices.",
       "Prices 1,2,3,4,5,6 with p=2 -> null,null,3,4,5,6"},
      {"official.tema@1",
       "Triple Exponential Moving Average",
       kGroup,
       {average_period(20, 100'000)},
       Body{Composition{{ema_step("e1", Source::input("series"), "period"),
                         ema_step("e2", Source::step("e1"), "period"), ema_step("e3", Source::step("e2"), "period"),
                         pair_step("gap", "math.subtract@1", Source::step("e1"), Source::step("e2")),
                         scale_step("triple", Source::step("gap"), 3),
                         pair_step("tema", "math.add@1", Source::step("triple"), Source::step("e3"))},
                        "tema"}},
       "TEMA = 3 * EMA1 - 3 * EMA2 + EMA3, where EMA2 is the EMA of EMA1 and EMA3 the EMA of EMA2.",
       "The first value needs 3p-2 prices.",
       "Prices 1..8 rising by 1 with p=2 -> null for 3 prices, then the price itself"},
      {"official.hma@1",
       "Hull Moving Average",
       kGroup,
       {number_param("period", "Period", 20, 2, 1'000, 1)},
       Body{Primitive(Operation::hull_mean)},
       "HMA = WMA(2 * WMA(price, p/2) - WMA(price, p), sqrt(p)), with p/2 and sqrt(p) rounded down. Smooth and fast "
       "to turn.",
       "The first value needs p + sqrt(p) - 1 prices.",
       "Prices rising by 1 give the price itself once available"},
      {"official.trima@1",
       "Triangular Moving Average",
       kGroup,
       {average_period(20, 100'000)},
       Body{Primitive(Operation::triangular_mean)},
       "TRIMA = SMA(SMA(price, ceil(p/2)), floor(p/2) + 1). The middle of the window weighs the most.",
       "The first value needs p prices.",
       "Prices 1,2,3,4,5 with p=4 -> null,null,null,2.5,3.5"},
      {"official.kama@1",
       "Kaufman Adaptive Moving Average",
       kGroup,
       {number_param("period", "Efficiency period", 10, 1, 1'000, 1), number_param("fast", "Fast period", 2, 1, 100, 1),
        number_param("slow", "Slow period", 30, 1, 1'000, 1)},
       Body{Primitive(Operation::kaufman_mean)},
       "Efficiency = |price(t) - price(t-n)| / sum of |price changes| over n. Speed = (efficiency * (2/(fast+1) - "
       "2/(slow+1)) + 2/(slow+1))^2. KAMA(t) = KAMA(t-1) + speed * (price(t) - KAMA(t-1)), starting from the "
       "previous price. Fast in trends, slow in noise. A flat window has efficiency 0.",
       "The first value needs n+1 prices.",
       "Prices 1,2,3 with n=2, fast 2, slow 30 -> null,null,22/9"},
  };
}

Definition shift_definition() {
  Definition d = primitive_definition(
      "official.shift@1", "Value candles ago", {variable_port("series", Shape::series)}, Shape::series,
      Body{Primitive(Operation::lag)},
      "Value(t) = value(t-p): the same series p candles earlier, to compare a value with its own past, for example "
      "price > price 5 candles ago.",
      "Prices 10,11,13 with p=1 -> null,10,11");
  // The minimum of 1 rules out zero and negative offsets, so the shift cannot read the current or
  // a later candle.
  d.params = {number_param("period", "Candles ago", 1, 1, 100'000, 1)};
  d.docs.warmup = "The first p values are unknown.";
  return d;
}

// One row holds all that differs between rising and falling. `word` feeds both the summary and the
// choice of example, so it has to agree with `operation`.
struct DirectionRow {
  const char* kind;
  const char* label;
  Operation operation;
  const char* word;
};

Definition direction_definition(const DirectionRow& row) {
  // Held as a string so that `+` joins text and `==` below compares characters, not pointers.
  std::string word = row.word;
  // An equal value breaks the run in both directions. For rising with n=2, prices 1,2,3,3 have
  // changes +1,+1,0: the third price sees two rises and is true, the fourth sees a rise and a zero
  // and is false. Any word other than "higher" selects the falling example.
  Definition d = condition_definition(
      row.kind, row.label, {variable_port("series", Shape::series)}, Body{Primitive(row.operation)},
      "True when each of the last n values closed " + word + " than the one before it, for n candles in a row.",
      "The first n values are unknown, because n changes are needed.",
      word == "higher" ? "Prices 1,2,3,3 with n=2 -> null,null,true,false"
                       : "Prices 3,2,1,1 with n=2 -> null,null,true,false");
  d.params = {number_param("period", "Candles", 3, 1, 1'000, 1)};
  return d;
}

}  // namespace

std::vector<Definition> moving_average_definitions() {
  std::vector<Definition> out;
  // The rows are moved, not copied, out of a temporary table that lives as long as the loop.
  for (IndicatorSpec& spec : moving_average_specs()) out.push_back(indicator_definition(std::move(spec)));
  return out;
}

std::vector<Definition> closing_indicator_definitions() {
  // Shift has to come first, since the tests expect shift, rising and falling at places 47 to 49.
  std::vector<Definition> out = {shift_definition()};
  for (const DirectionRow& row :
       {DirectionRow{"official.rising@1", "Rising for candles", Operation::rising, "higher"},
        DirectionRow{"official.falling@1", "Falling for candles", Operation::falling, "lower"}}) {
    out.push_back(direction_definition(row));
  }
  return out;
}

}  // namespace velmar::composition
