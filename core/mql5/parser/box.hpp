#pragma once
// Box<T>: one owned child of a tree node, copied deeply. It lets a node type hold children of its
// own type while the tree stays plain data with value semantics. Only a moved-from box is empty;
// it may be assigned to or destroyed.
//   Box<Mql5Expr> left{Mql5Expr{...}};
//   const Mql5Expr& e = *left;
#include <memory>
#include <utility>

namespace velmar::mql5 {

template <class T>
class Box {
 public:
  Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit, like the value
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&& other) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&& other) noexcept = default;
  ~Box() = default;

  [[nodiscard]] T& operator*() { return *ptr_; }
  [[nodiscard]] const T& operator*() const { return *ptr_; }
  [[nodiscard]] T* operator->() { return ptr_.get(); }
  [[nodiscard]] const T* operator->() const { return ptr_.get(); }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace velmar::mql5
