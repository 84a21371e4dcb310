#pragma once
// Why a value or condition cannot be followed: a short sorted list of kinds and texts.
//   UnknownReasons a(ReasonKind::account, "");
//   UnknownReasons b(ReasonKind::spread, "");
//   merge_reasons(a, b).entries();  // (account, ""), (spread, "")
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mql5/value/shared.hpp"

namespace velmar::mql5 {

// Shared with the executor and the translation, which explains an unknown by its kinds.
enum class ReasonKind : std::uint8_t {
  kept_between_ticks,
  date_or_clock,
  open_positions,
  position_choice,
  position_is_buy,
  position_is_sell,
  account,
  spread,
  symbol_setting,
  file_or_web,
  loop,
  unknown_function,
  text_or_constant,
  untraced,
  too_many_cases,
  once_per_candle,  // this kind and the next mark checks a strategy run once per candle does not need
  bookkeeping,
};

struct UnknownReason {
  ReasonKind kind;
  std::string text;  // may be empty

  // By kind, then text bytewise (a text before every longer text it begins).
  friend auto operator<=>(const UnknownReason&, const UnknownReason&) = default;
};

// At most this many reasons are kept; a merge keeps those of the lowest kinds.
inline constexpr std::size_t max_reasons = 8;

// A shared list kept sorted, free of duplicates and at most max_reasons long.
class UnknownReasons {
 public:
  UnknownReasons() = default;  // no entry
  UnknownReasons(ReasonKind kind, std::string_view text);

  [[nodiscard]] std::span<const UnknownReason> entries() const;
  [[nodiscard]] bool empty() const { return entries().empty(); }
  // True when every entry has this kind (and there is at least one).
  [[nodiscard]] bool all_of_kind(ReasonKind kind) const;
  [[nodiscard]] bool has_kind(ReasonKind kind) const;

  friend bool same_list(const UnknownReasons& a, const UnknownReasons& b);
  friend UnknownReasons merge_reasons(const UnknownReasons& a, const UnknownReasons& b);

 private:
  explicit UnknownReasons(std::vector<UnknownReason> entries);

  Shared<std::vector<UnknownReason>> list_ = Shared<std::vector<UnknownReason>>::none();  // none without entries
};

// The same shared list (two empty lists are the same).
[[nodiscard]] bool same_list(const UnknownReasons& a, const UnknownReasons& b);
// Entry by entry, kind and text.
[[nodiscard]] bool reasons_eq(const UnknownReasons& a, const UnknownReasons& b);

// The union of two lists: `b` itself when `a` is empty or holds the same entries, `a` itself when
// `b` is empty, otherwise a new sorted list of the first max_reasons distinct entries.
[[nodiscard]] UnknownReasons merge_reasons(const UnknownReasons& a, const UnknownReasons& b);

}  // namespace velmar::mql5
