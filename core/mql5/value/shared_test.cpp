/*
 * Exercises reference counting from both ends: a small probe shows exactly when objects die, and
 * chains of a million links show that building and dropping them does not use stack in proportion
 * to their length. The chains are made of real symbolic values, so each kind of link that can hold
 * another value is released through its own members.
 */
#include "mql5/value/shared.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "mql5/value/symbolic_value.hpp"
#include "mql5/value/testing/value_fixture.hpp"

namespace velmar::mql5 {
namespace {

using namespace testing;

// Counts how many of its kind are alive.
struct Probe {
  explicit Probe(int& alive, Shared<Probe> next = Shared<Probe>::none()) : alive(&alive), next(std::move(next)) {
    ++*this->alive;
  }
  // A moved-from Probe still runs its destructor, so the move must count the new object too or the
  // total would fall below the number alive.
  Probe(Probe&& other) noexcept : alive(other.alive), next(std::move(other.next)) { ++*alive; }
  ~Probe() { --*alive; }
  int* alive;
  Shared<Probe> next;
};

TEST(SharedTest, CopiesShareOneObjectUntilTheLastReferenceGoes) {
  SharedText a = shared_text("ma_fast");
  SharedText b = a;
  EXPECT_TRUE(same_object(a, b));
  EXPECT_FALSE(same_object(a, shared_text("ma_fast")));
  EXPECT_EQ(*b, "ma_fast");

  int alive = 0;
  {
    Shared<Probe> head{Probe(alive)};
    // The new probe takes a copy of the old head before the assignment lets go of it, so the first
    // probe lives on as the next of the second.
    head = Shared(Probe(alive, head));
    Shared<Probe> tail = head->next;
    EXPECT_EQ(alive, 2);
    head = Shared<Probe>::none();
    EXPECT_FALSE(head);
    EXPECT_EQ(alive, 1);  // the tail is still held
  }
  EXPECT_EQ(alive, 0);
}

// Runs `body` on a thread with the usual 8 MiB stack, whatever the test runner's own is.
void on_8_mib_stack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 8u << 20), 0);
  pthread_t thread;
  auto run = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  // The thread gets only a pointer to the body, which stays valid because the join below waits for
  // the thread to end.
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

constexpr int chain_links = 1'000'000;

TEST(SharedTest, AMillionLinkChainIsBuiltMeasuredAndDroppedOnAnOrdinaryStack) {
  struct Case {
    const char* name;
    std::function<V(const V&, const Shared<V>&)> link;  // one more link around the chain so far
  };
  const std::vector<Case> cases = {
      {"calculation", [](const V&, const Shared<V>& chain) { return V::Calc("+", chain, Shared(num(1))); }},
      {"choice",
       [](const V&, const Shared<V>& chain) {
         return V::Select{Shared(C::constant(true)), chain, Shared(num(0))};
       }},
      {"condition around a comparison",
       [](const V& value, const Shared<V>&) { return V::condition(cmp(ComparisonOp::gt, value, num(0), 1)); }},
      {"kept value",
       [](const V&, const Shared<V>& chain) {
         return S(S::ValueWhen{Shared(C::constant(true)), chain, shared_text("x"), 1});
       }},
      {"indicator argument",
       [](const V& value, const Shared<V>&) {
         return V::IndicatorHandle{
             Shared(IndicatorCall{"iMA", {value}, TimeframeArg::chart(), SymbolArg::chart(), 0, 0})};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on_8_mib_stack([&] {
      V chain = num(0);
      for (int i = 0; i < chain_links; ++i) {
        // The chain so far moves into a shared object that the new link can refer to. Links given
        // only the value copy it instead, and that copy shares the children, so no step walks the
        // chain.
        Shared<V> shared(std::move(chain));
        chain = c.link(*shared, shared);
      }
      // Each calculation adds itself and one number to the starting number: 2 * 1,000,000 + 1 =
      // 2,000,001 nodes at depth 1,000,000. The chain is a local of this body, so it is also freed
      // on the 8 MiB stack.
      if (const auto* calc = chain.as<V::Calc>()) {
        EXPECT_EQ(value_size(chain), 2u * chain_links + 1);
        EXPECT_EQ(calc->depth(), static_cast<std::uint32_t>(chain_links));
      }
    });
  }
}

}  // namespace
}  // namespace velmar::mql5
