#pragma once
// The managed states of the window process: at most one object per type, registered at setup,
// looked up by type when a command names it, alive until the process ends.
//   registry.put(ExplorerState::create(app));
//   ExplorerState* explorer = registry.find<ExplorerState>();  // nullptr when not registered
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace velmar::app {

class StateRegistry {
 public:
  // False, and the state dropped, when a state of that type is already registered.
  template <class T>
  bool put(std::unique_ptr<T> state) {
    std::lock_guard lock(mutex_);
    return states_.try_emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(state))).second;
  }

  template <class T>
  [[nodiscard]] T* find() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace velmar::app
