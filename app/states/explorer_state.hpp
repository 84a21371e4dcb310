#pragma once
// The explorer's state: the open workspace, or the text of the failure met opening it at start-up,
// behind one lock that every explorer and environment command takes for its whole operation.
//   auto items = state.call([](Explorer& e) { return ExplorerResult<std::vector<Item>>(e.explorer_list()); });
//   if (!items) return std::unexpected(items.error());   // "the item does not exist", ...
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/app_handle.hpp"
#include "app/states/explorer_store.hpp"
#include "support/poisonable_mutex.hpp"

namespace velmar::app {

inline constexpr std::string_view kExplorerPoisoned = "the explorer is in an invalid state";

class ExplorerState {
 public:
  static constexpr std::string_view state_name = "ExplorerState";

  // Never fails: a data folder that cannot be found or an index that cannot be read stays inside
  // the state as its text, answered by every call until the next start.
  [[nodiscard]] static std::unique_ptr<ExplorerState> create(const AppHandle& app);

  explicit ExplorerState(std::expected<Explorer, std::string> opened) : store_(std::move(opened)) {}

  // Runs `operation` (Explorer& -> ExplorerResult<T>) under the lock. A failure is the error's display
  // text, the start-up failure, or the poisoned-lock text once an operation has left by an exception.
  template <class Operation>
  auto call(Operation&& operation) -> std::expected<typename std::invoke_result_t<Operation, Explorer&>::value_type, std::string> {
    auto guard = store_.lock();
    if (guard.poisoned()) return std::unexpected(std::string(kExplorerPoisoned));
    if (!*guard) return std::unexpected(guard->error());
    auto result = operation(**guard);
    if (!result) return std::unexpected(result.error().display());
    if constexpr (std::is_void_v<typename decltype(result)::value_type>) return {};
    else return std::move(*result);
  }

 private:
  support::PoisonableMutex<std::expected<Explorer, std::string>> store_;
};

}  // namespace velmar::app
