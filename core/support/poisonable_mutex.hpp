#pragma once
// A mutex that owns its value and is poisoned when a holder leaves by an exception, so that later
// callers can answer a Part's poisoned-lock text instead of using half-changed state.
//   PoisonableMutex<Store> store{Store{}};
//   auto g = store.lock();
//   if (g.poisoned()) return fail("explorer_lock", "The explorer store is unavailable.");
//   g->items.push_back(item);
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace velmar::support {

template <class T>
class PoisonableMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& o) noexcept : owner_(std::exchange(o.owner_, nullptr)), exceptions_(o.exceptions_), poisoned_(o.poisoned_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_.store(true);
      owner_->mutex_.unlock();
    }
    // True when an earlier holder left by an exception (the value may be half-changed).
    [[nodiscard]] bool poisoned() const { return poisoned_; }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonableMutex;
    explicit Guard(PoisonableMutex* owner)
        : owner_(owner), exceptions_(std::uncaught_exceptions()), poisoned_(owner->poisoned_.load()) {}
    PoisonableMutex* owner_;
    int exceptions_;
    bool poisoned_;
  };

  PoisonableMutex() = default;
  explicit PoisonableMutex(T value) : value_(std::move(value)) {}
  PoisonableMutex(const PoisonableMutex&) = delete;
  PoisonableMutex& operator=(const PoisonableMutex&) = delete;

  // Blocks until the lock is held; the guard tells whether the mutex is poisoned.
  [[nodiscard]] Guard lock() {
    mutex_.lock();
    return Guard(this);
  }
  [[nodiscard]] bool is_poisoned() const { return poisoned_.load(); }
  void clear_poison() { poisoned_.store(false); }

  // Runs fn(T&) under the lock; a poisoned mutex gives `on_poisoned()` instead of running fn.
  // An exception from fn poisons the mutex and propagates.
  template <class Fn, class OnPoisoned>
  auto with_lock(Fn&& fn, OnPoisoned&& on_poisoned) -> decltype(fn(std::declval<T&>())) {
    auto g = lock();
    if (g.poisoned()) return on_poisoned();
    return fn(*g);
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace velmar::support
