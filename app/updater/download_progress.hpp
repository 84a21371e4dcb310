#pragma once
// The progress messages of a package download: one each time the per-mille step changes when the
// size is known and not 0, else one each time a 64 KiB boundary is crossed; the first piece
// always gives one.
//   DownloadProgress progress;
//   if (auto m = progress.after_piece(16384, 10'000'000)) channel.send(*m);  // {"downloaded":16384,"total":10000000}
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace velmar::app::updater {

class DownloadProgress {
 public:
  // The message {downloaded, total} to send after a piece, or nullopt when the step is unchanged.
  [[nodiscard]] std::optional<std::string> after_piece(std::uint64_t length, std::optional<std::uint64_t> total);

 private:
  std::uint64_t received_ = 0;
  std::uint64_t last_step_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace velmar::app::updater
