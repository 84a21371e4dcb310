/*
 * Checks how reason lists merge: which entries survive the limit, how they are ordered, and when
 * an argument is handed back instead of a new list. Inputs are built by repeated merging, so the
 * expected lists are plain vectors compared with the entries of the result.
 */
#include "mql5/value/reasons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::mql5 {
namespace {

using K = ReasonKind;

// Starts from the empty list and merges one reason at a time, so the entries may be given in any
// order and with repeats; past max_reasons the highest ones drop out on the way.
UnknownReasons list_of(const std::vector<UnknownReason>& entries) {
  UnknownReasons list;
  for (const UnknownReason& r : entries) list = merge_reasons(list, UnknownReasons(r.kind, r.text));
  return list;
}

// Reasons of distinct kinds or texts, numbered so that lower numbers sort first.
std::vector<UnknownReason> numbered(int from, int to) {
  std::vector<UnknownReason> out;
  for (int i = from; i < to; ++i) out.push_back({K::untraced, std::string(1, static_cast<char>('a' + i))});
  return out;
}

TEST(ReasonsTest, MergeKeepsTheLowestEightDistinctReasons) {
  struct Case {
    const char* name;
    std::vector<UnknownReason> a;
    std::vector<UnknownReason> b;
    std::size_t size;
  };
  // The size is the smaller of 8 and the number of distinct letters. Sharing 2, a-f and e-i have
  // 9, so i is dropped; sharing 4, a-f and c-g have 7 and all stay.
  const std::vector<Case> cases = {
      {"6 and 5 disjoint", numbered(0, 6), numbered(6, 11), 8},
      {"6 and 5 sharing 2", numbered(0, 6), numbered(4, 9), 8},
      {"6 and 5 sharing 4", numbered(0, 6), numbered(2, 7), 7},
      {"2 and 2 sharing 1", numbered(0, 2), numbered(1, 3), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UnknownReasons merged = merge_reasons(list_of(c.a), list_of(c.b));
    const std::vector<UnknownReason> expected = numbered(0, static_cast<int>(c.size));
    EXPECT_TRUE(std::ranges::equal(merged.entries(), expected));
  }
}

TEST(ReasonsTest, MergeSortsByKindThenTextAndDropsRepeats) {
  const UnknownReasons merged = merge_reasons(list_of({{K::spread, ""}, {K::untraced, "ab"}, {K::account, "z"}}),
                                              list_of({{K::untraced, "a"}, {K::spread, ""}, {K::untraced, "B"}}));
  // Kinds follow their order in the enum, so account precedes spread whatever the texts. Within
  // untraced, bytes decide: "B" (66) comes before "a" (97), and "a" before the longer "ab".
  const std::vector<UnknownReason> expected = {
      {K::account, "z"}, {K::spread, ""}, {K::untraced, "B"}, {K::untraced, "a"}, {K::untraced, "ab"}};
  EXPECT_TRUE(std::ranges::equal(merged.entries(), expected));

  // Eight reasons of a high kind give way to a low one.
  const UnknownReasons full = list_of(numbered(0, 8));
  const UnknownReasons with_date = merge_reasons(full, UnknownReasons(K::date_or_clock, ""));
  ASSERT_EQ(with_date.entries().size(), max_reasons);
  EXPECT_EQ(with_date.entries()[0].kind, K::date_or_clock);
  EXPECT_EQ(with_date.entries().back().text, "g");
}

TEST(ReasonsTest, MergeAnswersAnArgumentItselfWhereItCan) {
  const UnknownReasons a = list_of({{K::account, ""}, {K::loop, "i"}});
  const UnknownReasons equal_to_a = list_of({{K::account, ""}, {K::loop, "i"}});
  const UnknownReasons empty;
  EXPECT_TRUE(same_list(merge_reasons(a, empty), a));
  EXPECT_TRUE(same_list(merge_reasons(empty, a), a));
  // With equal contents it is the second argument that comes back, which only an identity check
  // can tell.
  EXPECT_TRUE(same_list(merge_reasons(a, equal_to_a), equal_to_a));
  EXPECT_TRUE(same_list(merge_reasons(empty, empty), empty));
  EXPECT_TRUE(reasons_eq(a, equal_to_a));
  EXPECT_FALSE(same_list(a, equal_to_a));
  EXPECT_FALSE(reasons_eq(a, empty));
}

}  // namespace
}  // namespace velmar::mql5
