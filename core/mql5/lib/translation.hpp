#pragma once
// The answer of a translation: what kind of file was read, the findings laid over its code, the
// summary, the graph (or none), the inputs that decided a branch, and its compact JSON text.
//   Mql5Translation t = ...;  // from translate_mql5
//   auto text = translation_json(t);
//   // {"kind":"expert","pieces":[],"summary":{"exact":0,...},"graph":null,...}
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "strategy/graph_document.hpp"
#include "support/json.hpp"

namespace velmar::mql5 {

enum class ProgramKind : std::uint8_t { expert, indicator, script, unknown };
// How the graph stands to a piece of code.
enum class Verdict : std::uint8_t { exact, different, unsupported, ignored };
// The section of the report a piece belongs to.
enum class PieceGroup : std::uint8_t { structure, indicator, entry, exit, risk };

// The JSON texts: "expert", "exact", "structure", ...
[[nodiscard]] std::string_view program_kind_name(ProgramKind kind);
[[nodiscard]] std::string_view verdict_name(Verdict verdict);
[[nodiscard]] std::string_view piece_group_name(PieceGroup group);

// One finding over a span of the source. Positions count UTF-16 code units of the source as the
// page sent it; `line` is 1 plus the line feeds before `start`.
struct Piece {
  Verdict verdict = Verdict::unsupported;
  PieceGroup group = PieceGroup::structure;
  std::string title;
  std::string detail;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t line = 1;

  friend bool operator==(const Piece&, const Piece&) = default;
};

struct TranslationSummary {
  std::uint32_t exact = 0;
  std::uint32_t different = 0;
  std::uint32_t unsupported = 0;
  std::uint32_t ignored = 0;
  std::string headline;
  std::optional<std::string> entry;      // the Long entry rule in words
  std::optional<std::string> exit;       // the Long exit rule in words
  std::optional<std::string> timeframe;  // a fixed timeframe the code reads, such as "H1"
};

// An input whose default decided a branch: its name, its default as written, the line of its
// declaration.
struct DecidedInput {
  std::string name;
  std::string value;
  std::uint32_t line = 1;

  friend bool operator==(const DecidedInput&, const DecidedInput&) = default;
};

struct Mql5Translation {
  ProgramKind kind = ProgramKind::unknown;
  std::vector<Piece> pieces;  // by start, then end
  TranslationSummary summary;
  std::optional<strategy::GraphDocument> graph;
  std::vector<DecidedInput> decided_inputs;
  bool uses_points = false;
  std::vector<std::string> rebuilt;  // kept variables the graph rebuilds from candles
};

// The compact JSON text, keys in declared order and every key present (null for what is none);
// fails only on text that is not UTF-8.
[[nodiscard]] support::JsonResult<std::string> translation_json(const Mql5Translation& translation);

}  // namespace velmar::mql5
