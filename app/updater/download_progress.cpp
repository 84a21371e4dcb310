/*
 * Adds up the piece lengths of one download and produces a JSON message only when the derived step
 * number changes.
 */
#include "app/updater/download_progress.hpp"

#include "support/json.hpp"

namespace velmar::app::updater {

std::optional<std::string> DownloadProgress::after_piece(std::uint64_t length, std::optional<std::uint64_t> total) {
  received_ += length;
  // The product is taken in 128 bits because received_ * 1000 could overflow 64. For 16,384 of
  // 10,000,000 bytes the step is 1.
  const std::uint64_t step = total && *total != 0
                                 ? static_cast<std::uint64_t>(static_cast<unsigned __int128>(received_) * 1000 / *total)
                                 : received_ / 65536;
  if (step == last_step_) return std::nullopt;
  last_step_ = step;
  support::Json message = {{"downloaded", received_}, {"total", total ? support::Json(*total) : support::Json(nullptr)}};
  return message.dump();
}

}  // namespace velmar::app::updater
