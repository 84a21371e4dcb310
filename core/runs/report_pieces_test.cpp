#include "runs/report_pieces.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmar::runs {
namespace {

// What a sink saw: the pieces joined, with "|" where its gap() was called.
struct Seen {
  std::string text;
  int gaps = 0;

  PieceSink sink() {
    return {[this](std::string_view piece) { text.append(piece); },
            [this] {
              text.push_back('|');
              ++gaps;
            }};
  }
};

// "[" + the deferred job's text + "]", where job j writes j copies of its letter.
void plan(TextPieces& pieces, std::size_t jobs, std::size_t gap_after) {
  pieces.clear();
  pieces.text() += "[";
  for (std::size_t j = 0; j < jobs; ++j) {
    if (j == gap_after) pieces.mark_gap();
    pieces.defer(j);
    if (j % 3 == 0) pieces.text() += ",";
  }
  if (gap_after >= jobs) pieces.mark_gap();
  pieces.text() += "]";
}

std::string expected(std::size_t jobs, std::size_t gap_after) {
  std::string out = "[";
  for (std::size_t j = 0; j < jobs; ++j) {
    if (j == gap_after) out += "|";
    out += std::string(j % 7 + 1, static_cast<char>('a' + j % 26));
    if (j % 3 == 0) out += ",";
  }
  if (gap_after >= jobs) out += "|";
  return out + "]";
}

void write_job(std::size_t job, std::string& text) { text.assign(job % 7 + 1, static_cast<char>('a' + job % 26)); }

TEST(TextPieces, EverySinkGetsEveryPieceInOrderWithItsGapOnce) {
  struct Case {
    std::size_t jobs, gap_after, threads, sinks;
  };
  const Case cases[] = {{0, 0, 1, 1}, {1, 0, 0, 2}, {1, 1, 4, 3}, {40, 17, 0, 4}, {40, 40, 6, 4}, {300, 5, 6, 1},
                        {300, 299, 2, 4}};
  TextPieces pieces;  // used again for every case: earlier pieces must not leak into later texts
  for (const Case& c : cases) {
    plan(pieces, c.jobs, c.gap_after);
    std::vector<Seen> seen(c.sinks);
    std::vector<PieceSink> sinks;
    for (Seen& s : seen) sinks.push_back(s.sink());
    pieces.deliver(sinks, c.threads, write_job);
    for (const Seen& s : seen) {
      EXPECT_EQ(s.text, expected(c.jobs, c.gap_after)) << c.jobs << " jobs, " << c.threads << " threads";
      EXPECT_EQ(s.gaps, 1);
    }
  }
}

TEST(TextPieces, AFailedWriteIsRethrownAndStopsTheSinksAtIt) {
  TextPieces pieces;
  plan(pieces, 200, 300);
  std::vector<Seen> seen(3);
  std::vector<PieceSink> sinks;
  for (Seen& s : seen) sinks.push_back(s.sink());
  const auto failing = [](std::size_t job, std::string& text) {
    if (job == 120) throw std::runtime_error("no memory");
    write_job(job, text);
  };
  EXPECT_THROW(pieces.deliver(sinks, 6, failing), std::runtime_error);
  const std::string whole = expected(200, 300);
  for (const Seen& s : seen) {
    // Each sink saw a prefix of the text that ends before job 120's piece.
    EXPECT_EQ(whole.substr(0, s.text.size()), s.text);
    EXPECT_LE(s.text.size(), expected(120, 300).size() - 2);
  }

  // The same pieces deliver again once the failure is gone.
  plan(pieces, 200, 300);
  Seen again;
  const PieceSink one[] = {again.sink()};
  pieces.deliver(one, 6, write_job);
  EXPECT_EQ(again.text, whole);
}

}  // namespace
}  // namespace velmar::runs
