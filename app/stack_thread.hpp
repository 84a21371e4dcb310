#pragma once
// Runs one job on a thread of its own with a stack of a given size and waits for it to end: work
// that recurses deeply, such as reading and running MQL5 code, gets room the pool's threads lack.
//   auto done = run_with_stack(64 * 1024 * 1024, "velmar-mql5", [&] { answer = translate(source); });
//   if (!done) reject(done.error().message);
#include <cstddef>
#include <functional>

#include "support/coded_error.hpp"

namespace velmar::app {

// What the job throws is thrown again here, after the thread ended. Fails only when the thread
// cannot be created, with the system's text. `name` is at most 15 bytes.
[[nodiscard]] support::Result<void> run_with_stack(std::size_t stack_bytes, const char* name,
                                                   const std::function<void()>& job);

}  // namespace velmar::app
