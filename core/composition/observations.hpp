#pragma once
// One observation per candle: contiguous doubles plus a validity mask. An unknown
// observation holds 0.0 in `values()` and 0 in `known()`; it is never a NaN.
//   Observations obs = Observations::from({1.0, std::nullopt, 3.0});
//   obs.is_known(1);       // false
//   obs.at(2);             // 3.0
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace velmar::composition {

class Observations {
 public:
  Observations() = default;
  // Every value known.
  explicit Observations(std::vector<double> values) : values_(std::move(values)), known_(values_.size(), 1) {}

  // `size` unknown observations.
  [[nodiscard]] static Observations unknown(std::size_t size) {
    Observations out;
    out.values_.assign(size, 0.0);
    out.known_.assign(size, 0);
    return out;
  }
  [[nodiscard]] static Observations from(std::span<const std::optional<double>> values);
  [[nodiscard]] static Observations from(std::initializer_list<std::optional<double>> values) {
    return from(std::span<const std::optional<double>>(values.begin(), values.size()));
  }

  [[nodiscard]] std::size_t size() const { return values_.size(); }
  [[nodiscard]] bool empty() const { return values_.empty(); }
  [[nodiscard]] bool is_known(std::size_t i) const { return known_[i] != 0; }
  [[nodiscard]] std::optional<double> at(std::size_t i) const {
    return is_known(i) ? std::optional<double>(values_[i]) : std::nullopt;
  }

  void set(std::size_t i, double value) {
    values_[i] = value;
    known_[i] = 1;
  }
  void set_unknown(std::size_t i) {
    values_[i] = 0.0;
    known_[i] = 0;
  }
  void push_back(std::optional<double> value) {
    values_.push_back(value.value_or(0.0));
    known_.push_back(value ? 1 : 0);
  }

  // Raw views for kernels; positions whose mask is 0 hold 0.0.
  [[nodiscard]] std::span<const double> values() const { return values_; }
  [[nodiscard]] std::span<double> values() { return values_; }
  [[nodiscard]] std::span<const std::uint8_t> known() const { return known_; }
  [[nodiscard]] std::span<std::uint8_t> known() { return known_; }

  // Count of unknown observations before the first known one (all of them when none is known).
  [[nodiscard]] std::size_t leading_unknown() const;

  friend bool operator==(const Observations&, const Observations&) = default;

 private:
  std::vector<double> values_;
  std::vector<std::uint8_t> known_;
};

}  // namespace velmar::composition
