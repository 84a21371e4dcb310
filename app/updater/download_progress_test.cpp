/*
 * Feeds lists of piece lengths through one DownloadProgress and compares the messages that come
 * out, for known, unknown and zero sizes.
 */
#include "app/updater/download_progress.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::app::updater {
namespace {

using Messages = std::vector<std::string>;

// Each run starts a new DownloadProgress, so no count carries over between expectations.
Messages run(const std::vector<std::uint64_t>& pieces, std::optional<std::uint64_t> total) {
  DownloadProgress progress;
  Messages sent;
  for (std::uint64_t piece : pieces)
    if (auto m = progress.after_piece(piece, total)) sent.push_back(*m);
  return sent;
}

// The running sums 1, 9,999, 10,000, 20,000, 25,000, 5,024,999 and 10,000,000 give steps 0, 0, 1,
// 2, 2, 502 and 1000, hence five messages.
TEST(DownloadProgress, SendsOnChangesOfThePerMilleStepWhenTheSizeIsKnown) {
  // 10,000,000 bytes: one step is 10,000 bytes.
  EXPECT_EQ(run({1, 9'998, 1, 10'000, 5'000, 4'999'999, 4'975'001}, 10'000'000),
            (Messages{R"({"downloaded":1,"total":10000000})", R"({"downloaded":10000,"total":10000000})",
                      R"({"downloaded":20000,"total":10000000})", R"({"downloaded":5024999,"total":10000000})",
                      R"({"downloaded":10000000,"total":10000000})"}));
}

TEST(DownloadProgress, SendsOnEach64KiBBoundaryWithoutAUsableSize) {
  // The sums 100, 65,100, 65,536, 65,537 and 196,609 give steps 0, 0, 1, 1 and 3; a jump over step
  // 2 still sends one message.
  const Messages unknown = run({100, 65'000, 436, 1, 131'072}, std::nullopt);
  EXPECT_EQ(unknown, (Messages{R"({"downloaded":100,"total":null})", R"({"downloaded":65536,"total":null})",
                               R"({"downloaded":196609,"total":null})"}));
  // A Content-Length of 0 steps the same way, with total 0.
  EXPECT_EQ(run({100, 65'000, 436}, 0), (Messages{R"({"downloaded":100,"total":0})", R"({"downloaded":65536,"total":0})"}));
}

TEST(DownloadProgress, NeverSendsMoreThan1001MessagesForAKnownSize) {
  // One-byte pieces visit each step from 0 to 1000.
  std::vector<std::uint64_t> pieces(10'000'000, 1);
  EXPECT_EQ(run(pieces, 10'000'000).size(), 1001u);
}

}  // namespace
}  // namespace velmar::app::updater
