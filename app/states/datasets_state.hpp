#pragma once
// The datasets state: the datasets root folder; nothing is created on disk at start-up.
#include <memory>
#include <string_view>

#include "app/app_handle.hpp"

namespace velmar::app {

struct DatasetsState {
  static constexpr std::string_view state_name = "DatasetsState";
  // "datasets" under the application data folder, or the text of the error met at start-up.
  FolderOrError folder;

  // Never fails: a folder that cannot be found stays inside the state as its error text.
  [[nodiscard]] static std::unique_ptr<DatasetsState> create(const AppHandle& app);
};

}  // namespace velmar::app
