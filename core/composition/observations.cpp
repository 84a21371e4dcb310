/*
 * Stores optional doubles as two parallel arrays in one reference-counted buffer, which a copy
 * leaves only when it is about to change. Changes pass through make_own or copy_buffer before they
 * write, and adopt replaces the buffer and the cached pointers together. Scan results and
 * joint-check marks live in the buffer, so one copy's scan serves the others, and a change in
 * place clears them. The scans first read values without the mask, which works because unknown
 * positions normally hold 0.0.
 */
#include "composition/observations.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "composition/internal/finite_watch.hpp"

namespace velmar::composition {

namespace {

constexpr std::uint64_t kSignBit = 0x8000'0000'0000'0000;

// The bitwise OR of `flag(v)` over the values, without branches; four accumulators keep four
// independent chains.
template <class Flag>
std::uint64_t or_of(std::span<const double> values, Flag flag) {
  std::uint64_t acc[4] = {};
  std::size_t i = 0;
  for (; i + 4 <= values.size(); i += 4) {
    for (std::size_t k = 0; k < 4; ++k) acc[k] |= flag(values[i + k]);
  }
  // The last one to three values, when the size is not a multiple of four, go into the first
  // accumulator.
  for (; i < values.size(); ++i) acc[0] |= flag(values[i]);
  return acc[0] | acc[1] | acc[2] | acc[3];
}

constexpr auto kExponentCarry = [](double v) { return internal::exponent_carry(v); };

// Non-zero unless `v` is 0, -0 or 1: v·(v - 1) is ±0 exactly for those (it neither underflows nor
// cancels for any other double), and dropping the sign bit leaves 0 only for ±0.
constexpr auto kNotBinary = [](double v) { return std::bit_cast<std::uint64_t>(v * (v - 1.0)) << 1; };

// Whether `bad` holds for no known value.
template <class Bad>
bool no_known(std::span<const double> values, std::span<const std::uint8_t> known, Bad bad) {
  // Stops at the first known value that is bad, and tests the mask first so that what lies behind
  // an unknown position does not count.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (known[i] && bad(values[i])) return false;
  }
  return true;
}

}  // namespace

// Both arrays start uninitialised. Whoever makes a buffer writes the positions below the list's
// size; the spare capacity after them stays unset and is not read.
Observations::Buffer::Buffer(std::size_t capacity)
    : values(std::make_unique_for_overwrite<double[]>(capacity)),
      known(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)),
      capacity(capacity) {}

Observations::Observations(std::vector<double> values) : Observations(for_overwrite(values.size())) {
  std::ranges::copy(values, values_);
  std::fill_n(known_, size_, std::uint8_t{1});
}

// A defaulted move would copy the raw pointers and the size, leaving the source pointing into a
// buffer it no longer owns. The exchanges leave it empty instead.
Observations::Observations(Observations&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      values_(std::exchange(other.values_, nullptr)),
      known_(std::exchange(other.known_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

Observations& Observations::operator=(Observations&& other) noexcept {
  buffer_ = std::move(other.buffer_);
  values_ = std::exchange(other.values_, nullptr);
  known_ = std::exchange(other.known_, nullptr);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

Observations Observations::unknown(std::size_t size) {
  Observations out = for_overwrite(size);
  std::fill_n(out.values_, size, 0.0);
  std::fill_n(out.known_, size, std::uint8_t{0});
  return out;
}

Observations Observations::for_overwrite(std::size_t size) {
  Observations out;
  // Size 0 allocates nothing and leaves the buffer null, which is why the facts, marks and growth
  // code test for a null buffer.
  if (size != 0) out.adopt(std::make_shared<Buffer>(size), size);
  return out;
}

Observations Observations::for_overwrite_from(std::size_t size, std::size_t first) {
  Observations out = for_overwrite(size);
  out.known_only_from(first);
  return out;
}

void Observations::known_only_from(std::size_t first) {
  make_own();
  // A first beyond the end is cut to the size, so 10 on a list of 4 makes all four unknown.
  // Without this the fills would run past the arrays.
  first = std::min(first, size_);
  std::fill_n(values_, first, 0.0);
  std::fill_n(known_, first, std::uint8_t{0});
  std::fill(known_ + first, known_ + size_, std::uint8_t{1});
}

Observations Observations::from(std::span<const std::optional<double>> values) {
  Observations out = for_overwrite(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    out.values_[i] = values[i].value_or(0.0);
    out.known_[i] = values[i] ? 1 : 0;
  }
  return out;
}

void Observations::push_back(std::optional<double> value) {
  // Grows on a null, shared or full buffer. The new capacity is at least 16 and otherwise double
  // the size, so a full list of 16 moves to 32 and repeated appends stay cheap on average.
  if (!buffer_ || buffer_.use_count() > 1 || size_ == buffer_->capacity) {
    copy_buffer(std::max<std::size_t>(16, 2 * size_));
  } else {
    // The buffer is unshared and has room here, so make_own copies nothing and only clears the
    // facts and the mark that the new value may falsify.
    make_own();
  }
  values_[size_] = value.value_or(0.0);
  known_[size_] = value ? 1 : 0;
  ++size_;
}

std::size_t Observations::leading_unknown() const {
  // Looks for the byte 1 itself, so a known position must be stored as 1 and not just as some
  // non-zero value.
  return static_cast<std::size_t>(std::find(known_, known_ + size_, std::uint8_t{1}) - known_);
}

std::optional<std::size_t> Observations::known_from() const {
  std::size_t start = leading_unknown();
  // A zero after the first known position means a gap: mask 0,0,1,1 gives 2, while 0,1,0 gives
  // nothing. With no known value the start equals the size and that size is returned.
  if (std::memchr(known_ + start, 0, size_ - start) != nullptr) return std::nullopt;
  return start;
}

// Unknown positions hold 0.0, so a scan of the values alone settles the usual case; only a
// series with a non-finite value is scanned again with its mask.
bool Observations::all_known_finite() const {
  if (knows(kFinite)) return true;
  bool finite = (or_of(values(), kExponentCarry) & kSignBit) == 0 ||
                no_known(values(), known(), [](double v) { return !std::isfinite(v); });
  // Only a positive answer is remembered; a list with a bad value is scanned again on the next
  // call.
  if (finite) learn(kFinite);
  return finite;
}

bool Observations::all_known_binary() const {
  if (knows(kBinary)) return true;
  bool binary = or_of(values(), kNotBinary) == 0 || no_known(values(), known(), kNotBinary);
  if (binary) learn(kBinary);
  return binary;
}

namespace {
// Marks are never reused, so a buffer freed and a new one at its address cannot pass for it.
std::atomic<std::uint64_t> next_check_mark{1};
}  // namespace

void Observations::mark_checked_together(std::span<const Observations* const> lists) {
  if (lists.size() > 8) return;
  // Multiplying by eight leaves the low three bits for the place: the third mark gives its lists
  // 24, 25, 26 and so on. The limit of eight lists follows from this.
  const std::uint64_t mark = next_check_mark.fetch_add(1, std::memory_order_relaxed) * 8;
  for (std::size_t place = 0; place < lists.size(); ++place) {
    // If one buffer appears at two places, the later store wins and the lists do not count as
    // checked together.
    if (const auto& buffer = lists[place]->buffer_) buffer->checked_with.store(mark + place, std::memory_order_relaxed);
  }
}

bool Observations::checked_together(std::span<const Observations* const> lists) {
  if (lists.empty() || lists.size() > 8 || !lists[0]->buffer_) return false;
  const std::uint64_t mark = lists[0]->buffer_->checked_with.load(std::memory_order_relaxed);
  // The first list must hold place 0, a multiple of eight, so the same lists in another order are
  // refused. A leading part of the marked lists still passes.
  if (mark == 0 || mark % 8 != 0) return false;
  for (std::size_t place = 1; place < lists.size(); ++place) {
    const auto& buffer = lists[place]->buffer_;
    if (!buffer || buffer->checked_with.load(std::memory_order_relaxed) != mark + place) return false;
  }
  return true;
}

// Compares as doubles: 0.0 equals -0.0, and a list with a NaN differs even from itself. same_bits
// is the stricter test on both points.
bool operator==(const Observations& a, const Observations& b) {
  return std::ranges::equal(a.values(), b.values()) && std::ranges::equal(a.known(), b.known());
}

bool Observations::same_bits(const Observations& other) const {
  if (size_ != other.size_) return false;
  if (size_ == 0 || (buffer_ == other.buffer_)) return true;
  return std::memcmp(values_, other.values_, size_ * sizeof(double)) == 0 &&
         std::memcmp(known_, other.known_, size_) == 0;
}

// The fresh buffer starts with no facts and no mark. Values are copied before adopt runs, because
// adopt may free the old arrays that values_ and known_ still point into.
void Observations::copy_buffer(std::size_t capacity) {
  auto fresh = std::make_shared<Buffer>(std::max(capacity, size_));
  std::copy_n(values_, size_, fresh->values.get());
  std::copy_n(known_, size_, fresh->known.get());
  adopt(std::move(fresh), size_);
}

void Observations::adopt(std::shared_ptr<Buffer> buffer, std::size_t size) {
  buffer_ = std::move(buffer);
  values_ = buffer_->values.get();
  known_ = buffer_->known.get();
  size_ = size;
}

}  // namespace velmar::composition
