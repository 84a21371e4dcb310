/*
 * Writes the report on a translated run: what was read, changed or left out becomes a piece with a
 * verdict, a group, a span of the source, a title and a detail. FindingsWriter reads the run and
 * the build through FindingsInput and appends to the caller's PieceList, and its passes share no
 * other changing state. The build has to be finished first, because the passes look up its
 * outcomes, groups and levels, though indicators() builds its lines again in a scratch graph.
 * call_title, used for the indicator titles, shortens source text to at most 90 characters.
 */
#include "mql5/lib/findings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "mql5/graph/comparability.hpp"
#include "mql5/graph/graph_builder.hpp"
#include "mql5/graph/indicator_mapping.hpp"
#include "mql5/graph/labels.hpp"
#include "mql5/graph/number_texts.hpp"
#include "mql5/lib/explanations.hpp"
#include "mql5/value/value_equality.hpp"
#include "support/number_format.hpp"
#include "support/text.hpp"

namespace velmar::mql5 {
namespace {

// Both limits count characters, not bytes. A title of 90 stays whole, and one of 91 is cut to 87,
// which with three dots makes 90 again.
constexpr std::size_t kLongestTitle = 90;
constexpr std::size_t kCutTitle = 87;
// The timer piece marks this many bytes from the start of the function instead of its whole body:
// a start of 200 gives the span 200 to 214.
constexpr std::uint64_t kTimerTitleBytes = 14;

// Ties a kind of trade call to its finding. Kinds without a row, such as buy and close, are passed
// over by orders().
struct OrderRow {
  TradeCallKind kind;
  PieceGroup group;
  std::string_view title;
  std::string_view detail;
};
constexpr std::array<OrderRow, 4> orders_not_simulated = {{
    {TradeCallKind::sell, PieceGroup::structure, "Opens a sell",
     "VELMAR simulates the long side only. The sell side is left out."},
    {TradeCallKind::pending, PieceGroup::structure, "Places a pending order",
     "VELMAR fills at the open of the next candle. Orders that wait at a price are not simulated."},
    {TradeCallKind::modify, PieceGroup::risk, "Moves a stop or a target",
     "VELMAR has a trailing stop in percent on the Long entry node. Moves decided by the code are not carried over."},
    {TradeCallKind::run_time_side, PieceGroup::structure, "An order whose side is decided at run time",
     "VELMAR could not tell whether it buys or sells."},
}};

// Holds references only, so the input, its build and the list must outlive the writer.
// add_findings makes it as a temporary and calls write once.
class FindingsWriter {
 public:
  FindingsWriter(const FindingsInput& in, PieceList& pieces) : in_(in), built_(in.built), pieces_(pieces) {}

  void write() {
    code_not_read();
    point_size();
    kept_values();
    undecided_code();
    old_form_calls();
    indicators();
    conditions();
    // Stop, target and day limit belong to the Long entry node, so they need a kept buy. Without
    // one, buys_one_by_one reports the levels of the buys instead.
    if (!built_.entry_group.kept.empty()) risk();
    buys_one_by_one();
    left_out_calls();
    orders();
    market();
    timer();
  }

 private:
  void add(Verdict verdict, PieceGroup group, ByteSpan span, std::string_view title, std::string_view detail) {
    pieces_.add_piece(verdict, group, span.start, span.end, title, detail);
  }
  // Made-up comparisons of the run have negative spans and no place in the code.
  void add(Verdict verdict, PieceGroup group, SpanKey span, std::string_view title, std::string_view detail) {
    // The casts below would turn -1 into a huge offset, so these spans have to be dropped first.
    if (span.start < 0 || span.end < 0) return;
    pieces_.add_piece(verdict, group, static_cast<std::uint64_t>(span.start), static_cast<std::uint64_t>(span.end),
                      title, detail);
  }
  void add(Verdict verdict, PieceGroup group, const IndicatorCall& call, std::string_view title,
           std::string_view detail) {
    pieces_.add_piece(verdict, group, call.span_start, call.span_end, title, detail);
  }

  void code_not_read() {
    for (const ByteSpan& span : in_.program.skipped) {
      add(Verdict::unsupported, PieceGroup::structure, span, "Code VELMAR could not read",
          "This part uses syntax VELMAR does not parse. It was skipped.");
    }
  }

  void point_size() {
    // It takes both a given point size and a place that uses it. One finding at the first place
    // stands for all of them.
    if (!in_.point || in_.run.point_places.empty()) return;
    add(Verdict::different, PieceGroup::structure, in_.run.point_places.front(),
        "Read with a point of " + support::format_plain(*in_.point),
        "The code measures distances in points or pips. VELMAR used the point size you gave, so every distance in "
        "points is that many price units.");
  }

  void kept_values() {
    for (const std::string& name : in_.run.rebuilt_kept) {
      // A finding needs a span, so a rebuilt name without a recorded place is passed over.
      const auto place = in_.run.kept_places.find(name);
      if (place == in_.run.kept_places.end()) continue;
      add(Verdict::different, PieceGroup::structure, place->second, name + " is kept between ticks",
          "VELMAR rebuilds this value from the candles where the code sets it, with Value when and Candles since "
          "nodes. It is unknown until those candles have happened once in the data.");
    }
  }

  void undecided_code() {
    for (const ByteSpan& span : in_.program.undecided) {
      add(Verdict::unsupported, PieceGroup::structure, span, "Code behind a condition VELMAR cannot decide",
          "VELMAR follows #ifdef, #ifndef, #else, and #if with defined(), 0 or 1. This part depends on another "
          "condition, so it was left out of the reading.");
    }
  }

  void old_form_calls() {
    for (const NamedSpan& call : in_.run.old_form_calls) {
      add(Verdict::unsupported, PieceGroup::indicator, call.span, call.name + " in the MQL4 form",
          "It ends with a shift argument. VELMAR reads the MQL5 form, where the indicator gives a handle and "
          "CopyBuffer reads its values.");
    }
  }

  // The buffers the comparisons read of the call, ascending; buffer 0 when they read none.
  [[nodiscard]] std::vector<std::int64_t> buffers_read(const IndicatorCall& call) const {
    std::set<std::int64_t> buffers;
    for (const IndicatorLine& line : built_.indicator_lines) {
      // Lines are matched by indicator_handle_eq, so reads through another, equal call count for
      // this one too.
      if (indicator_handle_eq(*line.call, call)) buffers.insert(line.buffer);
    }
    // The result is never empty, which indicator_lines_of relies on when it dereferences its
    // optional.
    if (buffers.empty()) return {0};
    return {buffers.begin(), buffers.end()};
  }

  // Builds every buffer that is read and folds them into one part. If buffers 0 and 1 both build,
  // their labels are joined with "and" and their notes merged. One refused buffer makes the whole
  // indicator refused.
  [[nodiscard]] SeriesOutcome indicator_lines_of(const IndicatorCall& call) const {
    std::optional<SeriesOutcome> combined;
    for (const std::int64_t buffer : buffers_read(call)) {
      // The builder lives for one buffer only, so these trial nodes are thrown away once the label
      // and notes are known.
      GraphBuilder scratch(in_.registry, call.timeframe);
      SeriesOutcome line = build_indicator(scratch, call, buffer);
      // The first result is taken as it is, and a refusal replaces whatever came before. When
      // several buffers are refused, the last one gives the reason.
      if (!combined || !line) {
        combined = std::move(line);
        continue;
      }
      // Once refused it stays refused, since there is no part left to merge a later buffer into.
      if (!combined->has_value()) continue;
      TranslatedPart& joined = **combined;
      MergedNotes merged = merge_part_notes(joined, &*line);
      joined.label += " and " + line->label;
      joined.notes = std::move(merged.notes);
      joined.different = merged.different;
    }
    return *std::move(combined);
  }

  void indicators() {
    std::vector<const IndicatorCall*> taken;
    for (const Shared<IndicatorCall>& call : in_.run.indicator_calls) {
      // Equal calls are reported once, at the first place. The pointers in taken stay valid
      // because the list of the run does not change during the loop.
      if (std::ranges::any_of(taken, [&](const IndicatorCall* t) { return indicator_handle_eq(*t, *call); })) continue;
      taken.push_back(&*call);
      const SeriesOutcome lines = indicator_lines_of(*call);
      const std::string title = call_title(in_.source, call->span_start, call->span_end);
      if (!lines) {
        add(Verdict::unsupported, PieceGroup::indicator, *call, title, lines.error().detail);
      } else if (lines->different) {
        add(Verdict::different, PieceGroup::indicator, *call, title,
            "VELMAR builds " + lines->label + ". " + joined_notes(*lines));
      } else {
        add(Verdict::exact, PieceGroup::indicator, *call, title, "Same calculation in VELMAR: " + lines->label + ".");
      }
    }
  }

  static std::string joined_notes(const TranslatedPart& part) {
    std::string text;
    for (const std::string& note : part.notes) text += (text.empty() ? "" : " ") + note;
    return text;
  }

  void conditions() {
    // Keyed by place, so a comparison shared by several calls gives one finding, and a buy among
    // them puts it in the entry group.
    SpanMap spans;
    for (const TradeCall& buy : buys_in_view(built_)) gather_span_leaves(buy.cond, true, spans);
    // Closes left out are not gathered here, because left_out_calls gives their reasons.
    for (const TradeCall& close : calls_at(built_.closes, built_.exit_group.kept)) {
      gather_span_leaves(close.cond, false, spans);
    }
    // Taken from the joined conditions after folding, so it holds the comparisons that really
    // reached the graph and not all that could be built.
    std::vector<SpanKey> in_graph = comparison_spans(built_.entry_group.joined);
    const std::vector<SpanKey> exit_spans = comparison_spans(built_.exit_group.joined);
    in_graph.insert(in_graph.end(), exit_spans.begin(), exit_spans.end());
    // The group is part of the key, so the same title can still appear once for the entry and once
    // for the exit.
    std::set<std::pair<PieceGroup, std::string>> position_titles;
    for (const auto& [span, leaves] : spans) {
      const PieceGroup group = leaves.in_buy ? PieceGroup::entry : PieceGroup::exit;
      // An unknown at a place wins over comparisons met there on other paths, so the place gets
      // one finding at most.
      if (leaves.unknown) {
        const UnknownExplanation why = explain_unknown(leaves.reasons, leaves.in_buy);
        // The kinds position_is_buy and position_is_sell are not in this test, so without one of
        // these two they are reported at every place.
        const bool about_positions = leaves.reasons.has_kind(ReasonKind::open_positions) ||
                                     leaves.reasons.has_kind(ReasonKind::position_choice);
        if (about_positions && !position_titles.emplace(group, why.title).second) continue;
        add(why.verdict, group, span, why.title, why.detail);
        continue;
      }
      const auto outcome = built_.outcomes.find(span);
      if (outcome == built_.outcomes.end()) continue;
      if (!outcome->second) {
        add(Verdict::unsupported, group, span, outcome->second.error().title, outcome->second.error().detail);
        continue;
      }
      const TranslatedPart& part = *outcome->second;
      // Take (1 Or 2) And 4 with 2 refused: the Or folds to true, only 4 is in the graph, and 1
      // lands here although it was built.
      if (std::ranges::find(in_graph, span) == in_graph.end()) {
        add(Verdict::unsupported, group, span, part.label,
            "VELMAR can build this comparison, but the code combines it with pieces it cannot build, so it is left "
            "out of the graph.");
      } else if (part.different) {
        add(Verdict::different, group, span, part.label, joined_notes(part));
      } else {
        add(Verdict::exact, group, span, part.label, "Same comparison in VELMAR.");
      }
    }
  }

  [[nodiscard]] LevelContext level_context() const {
    return LevelContext{in_.registry, built_.run_timeframe, built_.main_market};
  }

  // Differing levels are tested before the outcome is looked at. After that a built level goes to
  // level_pieces, a refusal is quoted behind the label, and an outcome of another type adds
  // nothing.
  void level_risk(const CommonLevel& level, const LevelOutcome& outcome, std::string_view label,
                  std::string_view different_title, std::string_view different_detail) {
    if (level.kind == CommonLevel::Kind::different) {
      add(Verdict::unsupported, PieceGroup::risk, level.span, different_title, different_detail);
    } else if (const auto* built = std::get_if<LevelOutcome::Level>(&outcome.outcome)) {
      level_pieces(level_context(), pieces_, level.span, label, built->value, built->number_branch);
    } else if (const auto* refusal = std::get_if<FindingText>(&outcome.outcome)) {
      add(Verdict::unsupported, PieceGroup::risk, level.span,
          std::string(label) + ": " + lowercase_first_unless_abbreviation(refusal->title), refusal->detail);
    }
  }

  void risk() {
    level_risk(built_.stop_level, built_.stop, "Stop loss", "Buys with different stop losses",
               "VELMAR's Long entry has one stop loss. The code gives its buys different ones, so none is carried "
               "over.");
    // level_risk has no case for a target given as a multiple of the risk, so it is handled here.
    if (const auto* multiple = std::get_if<LevelOutcome::RiskMultiple>(&built_.target.outcome)) {
      // The ratio is rounded to two decimals: 1.6667 becomes 166.67, then 167, and is shown as
      // 1.67.
      add(Verdict::different, PieceGroup::risk, built_.target_level.span,
          "Take profit at " + format_number(std::round(multiple->ratio * 100.0) / 100.0) + " times the risk",
          "The code measures the risk from the price of the tick it buys at down to its stop loss. VELMAR buys at "
          "the open of the candle after the signal and measures the risk from that price, so the target moves with "
          "the real entry price as it does in the code.");
    } else {
      level_risk(built_.target_level, built_.target, "Take profit", "Buys with different take profits",
                 "VELMAR's Long entry has one take profit. The code gives its buys different ones, so none is "
                 "carried over.");
    }
    day_limit();
  }

  // Without a limit in the build, each counter found in the code gets its own unsupported finding.
  // With one, a single finding at the limit stands for them.
  void day_limit() {
    if (!built_.day_limit) {
      for (const NamedSpan& counter : in_.run.day_entry_counters) {
        add(Verdict::unsupported, PieceGroup::risk, counter.span, "A count of the day's entries",
            "VELMAR turns such a count into Entries per day on the Long entry node when every buy waits for it to "
            "stay below one maximum. Here it does not.");
      }
      return;
    }
    const DayEntryLimit& limit = *built_.day_limit;
    std::string detail =
        "VELMAR sets Entries per day on the Long entry node and counts the entries it fills from midnight. The code "
        "counts its own deals of the day, sells included, and VELMAR simulates the buys only.";
    if (!limit.utc) {
      detail +=
          " MetaTrader's day starts at midnight of the broker's server time. Set Day starts at on the Long entry "
          "node to your broker's UTC offset.";
    }
    // key_of leads to the overload that drops spans without a place in the code.
    add(Verdict::different, PieceGroup::risk, key_of(limit.span),
        "At most " + std::to_string(limit.entries) + (limit.entries == 1 ? " entry" : " entries") + " per day",
        detail);
  }

  // An argument can be present and still hold Unset, so both are tested.
  static bool has_value(const std::optional<TradeArg>& argument) {
    return argument && !argument->value.is<SymbolicValue::Unset>();
  }
  // A literal 0 means no level, as in MetaTrader. A value that is not a plain number counts as a
  // level, because it cannot be shown to be 0 here.
  static bool is_level(const std::optional<TradeArg>& argument) {
    if (!has_value(argument)) return false;
    const auto* n = argument->value.as<SymbolicValue::Number>();
    return n == nullptr || n->value != 0.0;
  }

  void buys_one_by_one() {
    // Levels are listed buy by buy only when none is kept, as risk() does not run then. The lot
    // size is listed in both cases.
    const bool none_kept = built_.entry_group.kept.empty();
    for (const TradeCall& buy : buys_in_view(built_)) {
      if (none_kept && is_level(buy.stop)) {
        add(Verdict::unsupported, PieceGroup::risk, buy.stop->span, "Stop loss set by the code",
            "VELMAR builds the stop loss of a buy it keeps. This buy is left out.");
      }
      if (none_kept && is_level(buy.target)) {
        add(Verdict::unsupported, PieceGroup::risk, buy.target->span, "Take profit set by the code",
            "VELMAR builds the take profit of a buy it keeps. This buy is left out.");
      }
      if (has_value(buy.volume)) {
        add(Verdict::different, PieceGroup::risk, buy.volume->span, "Lot size",
            "VELMAR sizes a position as a percentage of cash, 100% unless you change it on the Long entry node. The "
            "code's own sizing is not carried over.");
      }
    }
  }

  // The positions must come from the group made of this same list, or calls[i] would describe
  // another call.
  void left_out(const std::vector<TradeCall>& calls, const std::vector<std::size_t>& positions, bool buys) {
    for (const std::size_t i : positions) {
      const TradeCall& call = calls[i];
      pieces_.add_left_out(call.span.start, call.span.end, buys ? "A buy VELMAR leaves out" : "A close VELMAR leaves out",
                           "None of its conditions can be built from candles. " +
                               left_out_reason(call, built_.outcomes, buys));
    }
  }

  void left_out_calls() {
    // Left-out buys are named only beside a kept one, while left-out closes are named in either
    // case.
    if (!built_.entry_group.kept.empty()) left_out(built_.buys, built_.entry_group.left_out, true);
    left_out(built_.closes, built_.exit_group.left_out, false);
  }

  void orders() {
    for (const TradeCall& call : in_.run.trade_calls) {
      const auto* row = std::ranges::find(orders_not_simulated, call.kind, &OrderRow::kind);
      if (row != orders_not_simulated.end()) add(Verdict::unsupported, row->group, call.span, row->title, row->detail);
    }
  }

  // Where the code reads its market: a call whose market is chosen at run time, a call on the main
  // market, or the first buildable comparison that reads it.
  void market() {
    const std::vector<Shared<IndicatorCall>>& calls = in_.run.indicator_calls;
    const SymbolArg& main = built_.main_market;
    const auto chosen = std::ranges::find_if(
        calls, [](const Shared<IndicatorCall>& c) { return c->symbol.kind() == SymbolArg::Kind::other; });
    const auto on_main =
        std::ranges::find_if(calls, [&](const Shared<IndicatorCall>& c) { return text_arg_eq(c->symbol, main); });
    // A market chosen at run time wins over calls on the main market. The flag also selects the
    // second message below, even when the main market itself is named.
    const bool place_chosen = chosen != calls.end();
    std::optional<SpanKey> place;
    if (place_chosen) {
      place = span_of(**chosen);
    } else if (on_main != calls.end()) {
      place = span_of(**on_main);
    } else {
      place = first_comparison_on(main);
    }
    if (!place) return;
    if (main.kind() == SymbolArg::Kind::named && !place_chosen) {
      const std::string name(main.name());
      add(Verdict::different, PieceGroup::structure, *place, "The code names its market: " + name,
          "VELMAR runs the strategy on the data you choose in Engine. Choose " + name + " there.");
    } else if (main.kind() == SymbolArg::Kind::other || place_chosen) {
      add(Verdict::different, PieceGroup::structure, *place, "The symbol is chosen by the code",
          "VELMAR runs one market per backtest. Engine can compare the same strategy on up to six markets.");
    }
  }

  static SpanKey span_of(const IndicatorCall& call) {
    return SpanKey{static_cast<std::int64_t>(call.span_start), static_cast<std::int64_t>(call.span_end)};
  }

  [[nodiscard]] std::optional<SpanKey> first_comparison_on(const SymbolArg& market) const {
    // Places with an unknown part are skipped, as are comparisons that read no series on this
    // market.
    for (const auto& [span, leaves] : built_.first_spans) {
      if (leaves.unknown) continue;
      for (const LeafComparison& c : leaves.comparisons) {
        if (first_series_on_market(series_leaves(c.left), series_leaves(c.right), market)) return span;
      }
    }
    return std::nullopt;
  }

  void timer() {
    // Trades made on the timer are not enough: the function must also be found by name, as its
    // start gives the finding its place.
    if (!in_.run.timer_traded) return;
    const auto on_timer =
        std::ranges::find(in_.program.functions, std::string_view("OnTimer"), &Mql5Function::name);
    if (on_timer == in_.program.functions.end()) return;
    const std::uint64_t start = on_timer->span.start;
    pieces_.add_piece(Verdict::different, PieceGroup::structure, start, start + kTimerTitleBytes, "Runs on a timer",
                      "VELMAR decides once per closed candle, not on a timer.");
  }

  const FindingsInput& in_;
  const StrategyBuild& built_;
  PieceList& pieces_;
};

// In UTF-8 a byte of the form 10xxxxxx continues a character: 0xA9 masks to 0x80 and matches,
// while the lead byte 0xC3 masks to 0xC0 and does not.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void add_findings(const FindingsInput& input, PieceList& pieces) { FindingsWriter(input, pieces).write(); }

std::string call_title(std::string_view source, std::uint64_t start, std::uint64_t end) {
  // A span that is reversed or runs past the source gives an empty title. Testing this first keeps
  // the substr below in range.
  if (start > end || end > source.size()) return "";
  // A span that starts or ends inside a multi-byte character would split it. Each end is tested
  // only where a byte exists, since it may equal the size of the source.
  if ((start < source.size() && is_continuation(static_cast<unsigned char>(source[start]))) ||
      (end < source.size() && is_continuation(static_cast<unsigned char>(source[end])))) {
    return "";
  }
  const std::string_view written = support::trim_white_space(source.substr(start, end - start));
  std::string title;
  std::size_t characters = 0;
  std::size_t cut = 0;  // bytes of the first kCutTitle characters
  bool blank = false;
  for (std::size_t i = 0; i < written.size();) {
    const std::size_t at = i;
    // decode_utf8_at moves i past the character, so the loop has no step of its own and the start
    // is saved in at.
    const char32_t c = support::decode_utf8_at(written, i);
    if (support::is_white_space(c)) {
      // A run of white space is only remembered here and written as one space before the next
      // character, so a call spread over several lines reads as one.
      blank = true;
      continue;
    }
    if (blank) {
      title += ' ';
      // The space counts as a character and can itself be number 87, so the cut is noted here as
      // well as below.
      if (++characters == kCutTitle) cut = title.size();
      blank = false;
    }
    title.append(written.substr(at, i - at));
    if (++characters == kCutTitle) cut = title.size();
  }
  // More than 90 characters means that number 87 was passed, so cut has been set. It is a byte
  // offset at a character boundary, which keeps the shortened text valid.
  if (characters > kLongestTitle) return title.substr(0, cut) + "...";
  return title;
}

}  // namespace velmar::mql5
