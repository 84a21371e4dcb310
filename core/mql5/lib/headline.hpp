#pragma once
// The one sentence on top of a translation's report, chosen from what the file is and what the
// translation could build.
//   HeadlineFacts facts{.kind = ProgramKind::expert, .traded = true, .buys = true, .graph = true};
//   choose_headline(facts);  // "VELMAR can build this Expert Advisor. All 0 pieces have an equivalent."
#include <cstdint>
#include <string>

#include "mql5/lib/translation.hpp"

namespace velmar::mql5 {

struct HeadlineFacts {
  ProgramKind kind = ProgramKind::unknown;
  bool steps_ran_out = false;  // the run used up its statement budget
  bool traded = false;         // the run recorded a trade call
  bool buys = false;           // one of them is a buy
  bool graph = false;
  bool entry_reads_candles = false;  // the joined entry condition reads candles, or is a constant
  // Pieces by verdict; ignored pieces are never counted.
  std::uint32_t exact = 0;
  std::uint32_t different = 0;
  std::uint32_t unsupported = 0;
};

[[nodiscard]] std::string choose_headline(const HeadlineFacts& facts);

}  // namespace velmar::mql5
