#include "support/clock.hpp"

#include <chrono>

namespace velmar::support {

std::int64_t SystemClock::now_millis() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace velmar::support
