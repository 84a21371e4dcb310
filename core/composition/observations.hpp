#pragma once
// One observation per candle: contiguous doubles plus a validity mask. An unknown
// observation holds 0.0 in `values()` and 0 in `known()`; it is never a NaN.
// Copies share one buffer until one of them is changed (copy on write), so a copy of a
// 100,000-value series costs a reference count.
//   Observations obs = Observations::from({1.0, std::nullopt, 3.0});
//   obs.is_known(1);       // false
//   Observations copy = obs;
//   copy.set(2, 4.0);      // copy takes a buffer of its own; obs.at(2) is still 3.0
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velmar::composition {

class Observations {
 public:
  Observations() = default;
  // Every value known.
  explicit Observations(std::vector<double> values);
  Observations(const Observations&) = default;
  Observations& operator=(const Observations&) = default;
  Observations(Observations&& other) noexcept;
  Observations& operator=(Observations&& other) noexcept;
  ~Observations() = default;

  // `size` unknown observations.
  [[nodiscard]] static Observations unknown(std::size_t size);
  // `size` observations whose values and mask are not set: the caller writes both at every
  // position before anything reads them.
  [[nodiscard]] static Observations for_overwrite(std::size_t size);
  // `size` observations, unknown before `first` and known from it on: the caller writes the
  // values from `first` on before anything reads them.
  [[nodiscard]] static Observations for_overwrite_from(std::size_t size, std::size_t first);
  [[nodiscard]] static Observations from(std::span<const std::optional<double>> values);
  [[nodiscard]] static Observations from(std::initializer_list<std::optional<double>> values) {
    return from(std::span<const std::optional<double>>(values.begin(), values.size()));
  }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] bool is_known(std::size_t i) const { return known_[i] != 0; }
  [[nodiscard]] std::optional<double> at(std::size_t i) const {
    return is_known(i) ? std::optional<double>(values_[i]) : std::nullopt;
  }

  void set(std::size_t i, double value) {
    make_own();
    values_[i] = value;
    known_[i] = 1;
  }
  void set_unknown(std::size_t i) {
    make_own();
    values_[i] = 0.0;
    known_[i] = 0;
  }
  void push_back(std::optional<double> value);
  // Makes the observations before `first` unknown and those from it on known, with their values.
  void known_only_from(std::size_t first);

  // Raw views for kernels; positions whose mask is 0 hold 0.0. A mutable view first gives this
  // object a buffer of its own and stays valid until the object is copied, resized, scanned
  // by `all_known_finite` or `all_known_binary`, or marked by `mark_checked_together`.
  [[nodiscard]] std::span<const double> values() const { return {values_, size_}; }
  [[nodiscard]] std::span<double> values() {
    make_own();
    return {values_, size_};
  }
  [[nodiscard]] std::span<const std::uint8_t> known() const { return {known_, size_}; }
  [[nodiscard]] std::span<std::uint8_t> known() {
    make_own();
    return {known_, size_};
  }

  // Count of unknown observations before the first known one (all of them when none is known).
  [[nodiscard]] std::size_t leading_unknown() const;
  // The position from which every observation is known, when the unknowns (if any) all lead.
  [[nodiscard]] std::optional<std::size_t> known_from() const;
  // No known value is NaN or infinite.
  [[nodiscard]] bool all_known_finite() const;
  // Every known value is 0 (either sign) or 1.
  [[nodiscard]] bool all_known_binary() const;
  // Records what all_known_finite would find, for a kernel whose known results are finite by
  // construction (copies or bounded functions of finite values); the next change forgets it.
  void vouch_all_known_finite() const { learn(kFinite); }
  // True when a scan or a vouch already found every known value finite; nothing is scanned.
  [[nodiscard]] bool found_all_known_finite() const { return knows(kFinite); }

  // A check of several lists taken together (the five of a candle set), remembered by their shared
  // buffers: `mark_checked_together` gives each buffer one fresh mark and the list's place (at most
  // eight lists), and `checked_together` holds while every list still has its buffer, unchanged,
  // with that mark in that place. A buffer keeps its latest mark only; empty lists keep none.
  static void mark_checked_together(std::span<const Observations* const> lists);
  [[nodiscard]] static bool checked_together(std::span<const Observations* const> lists);

  friend bool operator==(const Observations& a, const Observations& b);
  // The same size, mask and value bits (-0.0 is not 0.0; a NaN matches its own bits); copies that
  // share a buffer match at once.
  [[nodiscard]] bool same_bits(const Observations& other) const;

 private:
  // Values and mask of every copy that shares them, with what scans have found about them.
  struct Buffer {
    explicit Buffer(std::size_t capacity);
    std::unique_ptr<double[]> values;
    std::unique_ptr<std::uint8_t[]> known;
    std::size_t capacity;
    std::atomic<std::uint8_t> facts{0};
    // From mark_checked_together: the mark times eight plus the list's place; 0 for none.
    std::atomic<std::uint64_t> checked_with{0};
  };
  enum Fact : std::uint8_t { kFinite = 1, kBinary = 2 };

  // Copies a shared buffer before a change, so that no other copy sees it; a buffer of its own
  // forgets what scans found.
  void make_own() {
    if (buffer_.use_count() > 1) {
      copy_buffer(size_);
    } else if (buffer_) {
      // Pairs with the release of the last other owner, whose reads come before this change.
      std::atomic_thread_fence(std::memory_order_acquire);
      buffer_->facts.store(0, std::memory_order_relaxed);
      buffer_->checked_with.store(0, std::memory_order_relaxed);
    }
  }
  void copy_buffer(std::size_t capacity);
  void adopt(std::shared_ptr<Buffer> buffer, std::size_t size);
  [[nodiscard]] bool knows(Fact fact) const {
    return buffer_ && (buffer_->facts.load(std::memory_order_relaxed) & fact) != 0;
  }
  void learn(Fact fact) const {
    if (buffer_) buffer_->facts.fetch_or(fact, std::memory_order_relaxed);
  }

  std::shared_ptr<Buffer> buffer_;
  // Cached from buffer_, so that element access is one load.
  double* values_ = nullptr;
  std::uint8_t* known_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace velmar::composition
