// The translation of arbitrary bytes, as the command runs it on a thread of 64 MiB: it refuses
// only with one of the request's texts, and otherwise answers pieces inside the text, sorted and
// with no two alike on a line, counts that add up to them, and JSON that reads back.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "app/stack_thread.hpp"
#include "fuzz/fuzz_support.hpp"
#include "mql5/lib/translate.hpp"
#include "support/text.hpp"

using namespace velmar;
using namespace velmar::mql5;

namespace {

constexpr std::size_t kStackBytes = std::size_t{64} << 20;

void check_pieces(const Mql5Translation& t, std::string_view source) {
  const std::size_t units = support::count_utf16_units(source);
  std::set<std::tuple<std::uint32_t, std::string, Verdict, PieceGroup>> keys;
  std::uint64_t counted[4] = {};
  for (std::size_t i = 0; i < t.pieces.size(); ++i) {
    const Piece& piece = t.pieces[i];
    fuzz::require(piece.start <= piece.end && piece.end <= units && piece.line >= 1, "a piece inside the text");
    if (i > 0) {
      const Piece& before = t.pieces[i - 1];
      fuzz::require(std::tie(before.start, before.end) <= std::tie(piece.start, piece.end), "pieces sorted");
    }
    fuzz::require(keys.emplace(piece.line, piece.title, piece.verdict, piece.group).second, "one piece a finding a line");
    ++counted[static_cast<std::size_t>(piece.verdict)];
  }
  const TranslationSummary& s = t.summary;
  fuzz::require(counted[0] == s.exact && counted[1] == s.different && counted[2] == s.unsupported &&
                    counted[3] == s.ignored,
                "the counts are the pieces'");
  fuzz::require(!s.headline.empty(), "a headline");
}

void check(std::string_view source) {
  const auto translated = translate_mql5(source, std::nullopt);
  if (!translated) {
    fuzz::require(translated.error() == request_refusal(source, std::nullopt), "refused only by the request's checks");
    return;
  }
  check_pieces(*translated, source);
  const auto text = translation_json(*translated);
  fuzz::require(text.has_value() || !support::is_valid_utf8(source), "written whenever the source is UTF-8");
  if (text) fuzz::require(nlohmann::json::accept(*text), "JSON that reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source = fuzz::text_of(data, size);
  fuzz::require(app::run_with_stack(kStackBytes, "fuzz-mql5", [&] { check(source); }).has_value(),
                "the translating thread starts");
  return 0;
}
