#pragma once
// The owner's AI data cutoff: the path of "ai-cutoff.json", and the setting read from it once at
// start-up (or the text of why it could not be read), replaced by every successful set.
//   auto cutoff = AiCutoffState::create(app);
//   auto setting = cutoff->get();                    // CutoffSetting, or the held error text
//   auto saved = cutoff->set(" 2024-06-01 ", true);  // file written, then the setting replaced
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "runs/ai_cutoff_setting.hpp"
#include "support/poisonable_mutex.hpp"

namespace velmar::app {

// A setting, or the text that stops every AI run until the next successful set.
using HeldCutoff = std::expected<runs::CutoffSetting, std::string>;

class AiCutoffState {
 public:
  static constexpr std::string_view state_name = "AiCutoffState";

  // Never fails: a folder that cannot be found, or a file that cannot be read, stays inside the
  // state as its error text.
  [[nodiscard]] static std::unique_ptr<AiCutoffState> create(const AppHandle& app);
  AiCutoffState(FolderOrError file, HeldCutoff setting) : file(std::move(file)), setting_(std::move(setting)) {}

  // A copy of the held setting, or its error text (the poisoned-lock text too).
  [[nodiscard]] HeldCutoff get();
  // Writes the setting with the cutoff trimmed (blank: none), then holds it. The new setting, or
  // the text of why nothing changed (a date that is not YYYY-MM-DD, an unwritable file).
  [[nodiscard]] HeldCutoff set(const std::optional<std::string>& cutoff, bool required);

  // The file "ai-cutoff.json" under the application data folder, or the text of the error met at start-up.
  const FolderOrError file;

 private:
  support::PoisonableMutex<HeldCutoff> setting_;
};

}  // namespace velmar::app
