/*
 * Checks naming, replacement and thread separation of the registry. Each test body runs on its own
 * new thread, so ids and counters left by another test cannot affect it.
 */
#include "mql5/value/value_registry.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace velmar::mql5 {
namespace {

using Op = ComparisonOp;

// A fresh thread, so the registry and its counter start empty.
template <class F>
void on_new_thread(F&& body) {
  // Joining at once keeps the caller's locals alive while the body runs, and makes the nested
  // thread finish before the outer one continues.
  std::thread(std::forward<F>(body)).join();
}

TEST(ValueRegistryTest, NamesAComparisonAndItsNegation) {
  on_new_thread([] {
    ValueRegistry& registry = value_registry_access();
    EXPECT_FALSE(value_registry_insert(registry, -2, "the stop was moved last", Op::ge).has_value());
    EXPECT_EQ(value_registry_lookup(registry, -2, Op::ge), "the stop was moved last");
    EXPECT_EQ(value_registry_lookup(registry, -2, Op::lt), "not the stop was moved last");
    EXPECT_EQ(value_registry_lookup(registry, -3, Op::ge), std::nullopt);

    // Replacement changes the operator too, from ge to lt, so the lookup with lt below gives the
    // bare name instead of a negated one.
    const std::optional<RegistryEntry> replaced = value_registry_insert(registry, -2, "the target was set", Op::lt);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->name, "the stop was moved last");
    EXPECT_EQ(replaced->op, Op::ge);
    EXPECT_EQ(value_registry_lookup(registry, -2, Op::lt), "the target was set");
    EXPECT_EQ(&value_registry_access(), &registry);
  });
}

TEST(ValueRegistryTest, EachThreadHasItsOwnRegistryAndCounter) {
  on_new_thread([] {
    std::uint64_t& slot = value_registry_slot();
    EXPECT_EQ(slot, 0u);
    // Written through the reference, so the next call must read 2 from the same counter.
    slot += 2;
    EXPECT_EQ(value_registry_slot(), 2u);
    value_registry_insert(value_registry_access(), -2, "first thread", Op::gt);
    on_new_thread([] {
      EXPECT_EQ(value_registry_slot(), 0u);
      EXPECT_EQ(value_registry_lookup(value_registry_access(), -2, Op::gt), std::nullopt);
    });
    EXPECT_EQ(value_registry_lookup(value_registry_access(), -2, Op::gt), "first thread");
  });
}

}  // namespace
}  // namespace velmar::mql5
