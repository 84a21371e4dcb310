#pragma once
// A signals file: entry and exit rules computed elsewhere, read against a dataset's candles.
//   VELMAR_TRY(SignalsFile file, parse_signals_file(bytes, "rsi.csv", dataset));
//   file.rules[0].values[42];   // SignalState::yes, no or unknown for candle 42
//   signal_rule_column(file.rules[0]);   // "entry:rsi_below_10"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/dataset.hpp"
#include "support/coded_error.hpp"

namespace velmar::runs {

inline constexpr std::size_t kMaxSignalsFileBytes = 64 * 1'048'576;
inline constexpr std::size_t kMaxSignalRules = 16;
inline constexpr std::size_t kMaxSignalNameChars = 40;

enum class SignalSide : std::uint8_t { entry, exit };
// A rule's state at one candle; the numbers are those of the file format's description.
enum class SignalState : std::uint8_t { no = 0, yes = 1, unknown = 2 };

struct SignalRule {
  std::string name;
  SignalSide side = SignalSide::entry;
  std::vector<SignalState> values;  // one per candle of the dataset; unknown where no row names it
};

struct SignalsFile {
  std::string file_name;
  std::string sha256;  // of the bytes as given, byte-order mark included
  std::vector<SignalRule> rules;  // header order, at least one entry rule
  std::uint64_t rows = 0;
};

// "entry" or "exit".
[[nodiscard]] std::string_view signal_side_text(SignalSide side);
// The column as a report names it: side, a colon and the name ("exit:slow").
[[nodiscard]] std::string signal_rule_column(const SignalRule& rule);

// Reads the whole file or fails at its first problem with "signals_file", "signals_header",
// "signals_row", "signals_time" or "signals_value", naming the line.
[[nodiscard]] support::Result<SignalsFile> parse_signals_file(std::string_view bytes, std::string_view file_name,
                                                              const datasets::Dataset& dataset);

}  // namespace velmar::runs
