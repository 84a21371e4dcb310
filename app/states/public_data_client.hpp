#pragma once
// The World data client: its folder "world-data"; no network or disk access at start-up.
#include <memory>
#include <mutex>
#include <string_view>

#include "app/app_handle.hpp"

namespace velmar::app {

struct PublicDataClient {
  static constexpr std::string_view state_name = "PublicDataClient";
  // "world-data" under the application data folder, or the text of the error met at start-up.
  FolderOrError folder;
  std::mutex mutex;

  // Never fails: a folder that cannot be found stays inside the state as its error text.
  [[nodiscard]] static std::unique_ptr<PublicDataClient> create(const AppHandle& app);
};

}  // namespace velmar::app
