#pragma once
// Immutable objects shared by a reference count that is not atomic: a value and everything it
// points to live on the one thread that reads a program. Releasing the last reference never
// recurses, so a chain of any length is freed on a small stack.
//   Shared<std::string> name = shared_text("ma_fast");
//   Shared<std::string> same = name;  // one more reference, no copy
//   same_object(name, same);          // true
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace velmar::mql5 {

template <class T>
class Shared;

// The header of every shared object: its count while it is alive, its place in the queue of
// objects waiting to be freed once the count reached zero.
class SharedNode {
 protected:
  SharedNode() = default;
  virtual ~SharedNode() = default;

 private:
  SharedNode(const SharedNode&) = delete;
  SharedNode& operator=(const SharedNode&) = delete;

  template <class T>
  friend class Shared;
  friend void release_shared(SharedNode* node) noexcept;

  union {
    std::size_t references_ = 1;
    SharedNode* next_released_;
  };
};

// Drops one reference; the last one frees the object, and what it held, without recursion.
void release_shared(SharedNode* node) noexcept;

template <class T>
class SharedBox final : public SharedNode {
 public:
  template <class... Args>
  explicit SharedBox(Args&&... args) : value(std::forward<Args>(args)...) {}
  const T value;
};

// A counted reference to an immutable T. Only `none()` and a moved-from Shared are empty, so a
// record whose fields are Shared cannot be made without its children.
template <class T>
class Shared {
 public:
  explicit Shared(T value) : node_(new SharedBox<T>(std::move(value))) {}
  // No object: for a text or a list that a record may lack.
  [[nodiscard]] static Shared none() noexcept { return Shared(nullptr); }
  Shared(const Shared& other) noexcept : node_(other.node_) { retain(); }
  Shared(Shared&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  Shared& operator=(const Shared& other) noexcept {
    Shared(other).swap(*this);
    return *this;
  }
  Shared& operator=(Shared&& other) noexcept {
    Shared(std::move(other)).swap(*this);
    return *this;
  }
  ~Shared() {
    if (node_ != nullptr) release_shared(node_);
  }

  [[nodiscard]] explicit operator bool() const { return node_ != nullptr; }
  [[nodiscard]] const T& operator*() const { return static_cast<const SharedBox<T>*>(node_)->value; }
  [[nodiscard]] const T* operator->() const { return &**this; }

  // The same object, not merely equal content.
  [[nodiscard]] friend bool same_object(const Shared& a, const Shared& b) { return a.node_ == b.node_; }

 private:
  void retain() const noexcept {
    if (node_ != nullptr) ++node_->references_;
  }
  explicit Shared(std::nullptr_t) noexcept : node_(nullptr) {}
  void swap(Shared& other) noexcept { std::swap(node_, other.node_); }

  SharedNode* node_;
};

using SharedText = Shared<std::string>;

[[nodiscard]] inline SharedText shared_text(std::string_view text) { return SharedText(std::string(text)); }

}  // namespace velmar::mql5
