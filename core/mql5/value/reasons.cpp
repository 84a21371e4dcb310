/*
 * Builds immutable reason lists that copies share, and joins two of them into one. Single reasons
 * enter through the public constructor; longer lists come from merge_reasons, whose private
 * constructor call takes the vector as given, so sorting, removing repeats and trimming must be
 * finished before it.
 */
#include "mql5/value/reasons.hpp"

#include <algorithm>
#include <utility>

namespace velmar::mql5 {

UnknownReasons::UnknownReasons(ReasonKind kind, std::string_view text)
    : list_(Shared(std::vector{UnknownReason{kind, std::string(text)}})) {}

UnknownReasons::UnknownReasons(std::vector<UnknownReason> entries) {
  // An empty vector leaves the list at none, so same_list finds any two empty lists the same by
  // comparing null with null.
  if (!entries.empty()) list_ = Shared(std::move(entries));
}

std::span<const UnknownReason> UnknownReasons::entries() const {
  if (!list_) return {};
  return *list_;
}

bool UnknownReasons::all_of_kind(ReasonKind kind) const {
  return !empty() && std::ranges::all_of(entries(), [kind](const UnknownReason& r) { return r.kind == kind; });
}

bool UnknownReasons::has_kind(ReasonKind kind) const {
  return std::ranges::any_of(entries(), [kind](const UnknownReason& r) { return r.kind == kind; });
}

bool same_list(const UnknownReasons& a, const UnknownReasons& b) { return same_object(a.list_, b.list_); }

bool reasons_eq(const UnknownReasons& a, const UnknownReasons& b) {
  return same_list(a, b) || std::ranges::equal(a.entries(), b.entries());
}

UnknownReasons merge_reasons(const UnknownReasons& a, const UnknownReasons& b) {
  if (a.empty() || reasons_eq(a, b)) return b;
  if (b.empty()) return a;
  std::vector<UnknownReason> merged(a.entries().begin(), a.entries().end());
  merged.insert(merged.end(), b.entries().begin(), b.entries().end());
  // Equal entries must be adjacent for unique to find them, and the cut must follow it: a-f joined
  // with c-g is 11 entries but 7 distinct, and cutting to 8 first would leave only a-e.
  std::ranges::stable_sort(merged);
  const auto repeats = std::ranges::unique(merged);
  merged.erase(repeats.begin(), repeats.end());
  if (merged.size() > max_reasons) merged.resize(max_reasons);
  return UnknownReasons(std::move(merged));
}

}  // namespace velmar::mql5
