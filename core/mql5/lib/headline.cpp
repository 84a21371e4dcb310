/*
 * Picks one sentence for a translation by testing the facts in a fixed order and returning at the
 * first match. The order carries meaning: later sentences rely on what earlier tests have ruled
 * out, so moving a test changes which sentence a program gets.
 */
#include "mql5/lib/headline.hpp"

namespace velmar::mql5 {

std::string choose_headline(const HeadlineFacts& facts) {
  // Widened to 64 bits before adding, since a sum of 32-bit counts could wrap around.
  const std::string equivalent = std::to_string(std::uint64_t{facts.exact} + facts.different);
  const std::string counted = std::to_string(std::uint64_t{facts.exact} + facts.different + facts.unsupported);
  switch (facts.kind) {
    case ProgramKind::indicator:
      return "This file is an indicator, not an Expert Advisor. VELMAR reads strategies that place orders from OnTick.";
    case ProgramKind::script:
      return "This file is a script, not an Expert Advisor. VELMAR reads strategies that place orders from OnTick.";
    case ProgramKind::unknown:
      return "VELMAR found no Expert Advisor in this text. It reads MQL5 code with an OnTick function.";
    case ProgramKind::expert: break;
  }
  // Tested before the trade flags, because a run that stopped early may not have reached an order,
  // and "no order" would then claim too much.
  if (facts.steps_ran_out)
    return "This Expert Advisor has more code paths than VELMAR follows. What it read is listed below.";
  if (!facts.traded) return "VELMAR found no order in this code, so there is nothing to backtest.";
  if (!facts.graph && !facts.buys) return "This Expert Advisor never buys. VELMAR simulates the long side only.";
  if (!facts.graph && facts.entry_reads_candles)
    return "VELMAR cannot build the entry of this Expert Advisor yet. " + equivalent + " of its " + counted +
           " pieces have an equivalent.";
  // Reached when the code buys but has no graph and its entry reads no candles.
  if (!facts.graph)
    return "The only entry conditions VELMAR can build are times of day. They say when the code may trade, not what "
           "makes it buy, so VELMAR offers no graph. " +
           equivalent + " of its " + counted + " pieces have an equivalent.";
  // From here on there is a graph. With nothing unsupported both counts are equal, so one number
  // is enough.
  if (facts.unsupported == 0)
    return "VELMAR can build this Expert Advisor. All " + counted + " pieces have an equivalent.";
  return "VELMAR can build " + equivalent + " of " + counted +
         " pieces. The graph keeps the long entry it can read and leaves the rest out, so it is not the same strategy.";
}

}  // namespace velmar::mql5
