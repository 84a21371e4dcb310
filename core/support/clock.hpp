#pragma once
// The injectable clock: Unix milliseconds, UTC.
//   SystemClock clock;  std::int64_t now = clock.now_millis();
//   ManualClock test{1'700'000'000'000};  test.advance(60'000);
#include <atomic>
#include <cstdint>

namespace velmar::support {

class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual std::int64_t now_millis() const = 0;
};

// The system's real-time clock.
class SystemClock final : public Clock {
 public:
  [[nodiscard]] std::int64_t now_millis() const override;
};

// A clock for tests: stands still until set or advanced (thread-safe).
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start_millis = 0) : now_(start_millis) {}
  [[nodiscard]] std::int64_t now_millis() const override { return now_.load(); }
  void set(std::int64_t millis) { now_.store(millis); }
  void advance(std::int64_t millis) { now_.fetch_add(millis); }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace velmar::support
