#pragma once
// The explorer's state: its store under "workspace", behind one mutex.
#include <memory>
#include <mutex>
#include <string_view>

#include "app/app_handle.hpp"

namespace velmar::app {

struct ExplorerState {
  static constexpr std::string_view state_name = "ExplorerState";
  // "workspace" under the application data folder, or the text of the error met at start-up.
  FolderOrError folder;
  std::mutex mutex;

  // Never fails: a folder that cannot be found stays inside the state as its error text.
  [[nodiscard]] static std::unique_ptr<ExplorerState> create(const AppHandle& app);
};

}  // namespace velmar::app
