#pragma once
// The AI data cutoff: the path of "ai-cutoff.json" or the error met while locating it.
#include <memory>
#include <mutex>
#include <string_view>

#include "app/app_handle.hpp"

namespace velmar::app {

struct AiCutoffState {
  static constexpr std::string_view state_name = "AiCutoffState";
  // The file "ai-cutoff.json" under the application data folder, or the text of the error met at start-up.
  FolderOrError file;
  std::mutex mutex;

  // Never fails: a folder that cannot be found stays inside the state as its error text.
  [[nodiscard]] static std::unique_ptr<AiCutoffState> create(const AppHandle& app);
};

}  // namespace velmar::app
