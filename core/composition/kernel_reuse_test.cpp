/*
 * Checks through call counts when reuse_kernel computes and when it answers a kept result. Each
 * test passes a computation that counts its own runs, so a count that stands still proves reuse
 * and a count that grows proves a miss. The counts accumulate within a test, which makes the order
 * of its calls part of what it expects.
 */
#include "composition/kernel_reuse.hpp"

#include <gtest/gtest.h>

#include "composition/result.hpp"
#include "composition/series_kernels.hpp"

namespace velmar::composition {
namespace {

constexpr KernelKey kStdev20{KernelFamily::window_statistic, 2, 20};

// Counts the computations it is asked for; each answers the input scaled by the count.
struct Counter {
  int calls = 0;
  auto compute(const Observations& input) {
    // Scaling by the new count makes a recomputed result differ from the earlier one: the first
    // call gives the input times 1, the second times 2. The lambda holds the counter and the input
    // by reference, so both must outlive it.
    return [this, &input] { return scale_values(input, ++calls); };
  }
};

Observations ramp(std::size_t n) {
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<double>(i));
  return Observations(std::move(v));
}

TEST(KernelReuse, KeepsResultsOnlyWhileAScopeLives) {
  Observations input = ramp(8);
  Counter counter;
  reuse_kernel(kStdev20, input, counter.compute(input));
  reuse_kernel(kStdev20, input, counter.compute(input));
  // No scope is active yet, so equal requests are both computed.
  EXPECT_EQ(counter.calls, 2);
  {
    KernelReuse reuse;
    Observations first = reuse_kernel(kStdev20, input, counter.compute(input));
    Observations again = reuse_kernel(kStdev20, input, counter.compute(input));
    // The first request in the scope is the third computation; the second is answered from the
    // scope and adds none.
    EXPECT_EQ(counter.calls, 3);
    EXPECT_TRUE(again.same_bits(first));
  }
  EXPECT_EQ(KernelReuse::active(), nullptr);
  reuse_kernel(kStdev20, input, counter.compute(input));
  EXPECT_EQ(counter.calls, 4);
}

TEST(KernelReuse, AKeptResultAnswersOnlyTheSameKernelOverTheSameBits) {
  KernelReuse reuse;
  Observations input = ramp(8);
  Counter counter;
  reuse_kernel(kStdev20, input, counter.compute(input));
  Observations copy = ramp(8);  // equal values in a buffer of its own
  Observations negative_zero = ramp(8);
  // ramp puts 0.0 at position 0, so this input still compares equal by == and differs only in the
  // sign bit.
  negative_zero.set(0, -0.0);
  Observations with_gap = ramp(8);
  with_gap.set_unknown(3);
  Observations shorter = ramp(7);
  struct Case {
    const char* what;
    KernelKey key;
    const Observations* input;
    int calls_after;
  };
  // calls_after is the running total, starting from the 1 computation above: the first two rows
  // hit and leave it at 1, and each later row misses and adds one. Reordering the rows changes the
  // expected numbers.
  const Case cases[] = {
      {"same buffer", kStdev20, &input, 1},
      {"equal bits, another buffer", kStdev20, &copy, 1},
      {"another period", {KernelFamily::window_statistic, 2, 21}, &input, 2},
      {"another statistic", {KernelFamily::window_statistic, 3, 20}, &input, 3},
      {"another family", {KernelFamily::window_mean, 2, 20}, &input, 4},
      {"-0.0 where 0.0 was", kStdev20, &negative_zero, 5},
      {"a position made unknown", kStdev20, &with_gap, 6},
      {"one value fewer", kStdev20, &shorter, 7},
  };
  for (const Case& c : cases) {
    reuse_kernel(c.key, *c.input, counter.compute(*c.input));
    EXPECT_EQ(counter.calls, c.calls_after) << c.what;
  }
  // The caller's change after the result was kept reaches neither the kept input nor its result.
  Observations kept_output = reuse_kernel(kStdev20, input, counter.compute(input));
  input.set(0, 100);
  reuse_kernel(kStdev20, input, counter.compute(input));
  // The seven computations of the table plus one for the changed input; reading kept_output was a
  // hit.
  EXPECT_EQ(counter.calls, 8);
  // copy still has the original bits, so it must find the first result even though input has
  // changed.
  EXPECT_TRUE(reuse_kernel(kStdev20, copy, counter.compute(copy)).same_bits(kept_output));
  EXPECT_EQ(counter.calls, 8);
}

TEST(KernelReuse, FailuresAreNotKeptAndInnerScopesShareTheOuterOne) {
  KernelReuse outer;
  Observations input = ramp(4);
  int calls = 0;
  auto failing = [&]() -> Result<Observations> {
    ++calls;
    return fail("numeric_overflow", "A rolling sum overflowed. No non-finite output was produced.");
  };
  EXPECT_FALSE(reuse_kernel(kStdev20, input, failing));
  EXPECT_FALSE(reuse_kernel(kStdev20, input, failing));
  // Had the first failure been kept, the second request would not have run the computation.
  EXPECT_EQ(calls, 2);

  Counter counter;
  {
    KernelReuse inner;
    EXPECT_EQ(KernelReuse::active(), &outer);
    reuse_kernel(kStdev20, input, counter.compute(input));
  }
  EXPECT_EQ(KernelReuse::active(), &outer);
  // The inner scope has ended, yet this is a hit, because its request was stored in outer.
  reuse_kernel(kStdev20, input, counter.compute(input));
  EXPECT_EQ(counter.calls, 1);
}

TEST(KernelReuse, HoldsABoundedNumberOfResults) {
  KernelReuse reuse;
  Observations input = ramp(4);
  Counter counter;
  // The inclusive bound asks for kMaxKept + 1 distinct periods, one more than fits.
  for (std::uint64_t p = 0; p <= KernelReuse::kMaxKept; ++p) {
    reuse_kernel({KernelFamily::period, 0, p}, input, counter.compute(input));
  }
  for (std::uint64_t p = 0; p <= KernelReuse::kMaxKept; ++p) {
    reuse_kernel({KernelFamily::period, 0, p}, input, counter.compute(input));
  }
  // The first kMaxKept were kept; the one past them is computed again.
  EXPECT_EQ(counter.calls, static_cast<int>(KernelReuse::kMaxKept) + 2);
}

}  // namespace
}  // namespace velmar::composition
