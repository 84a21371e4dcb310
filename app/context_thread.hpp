#pragma once
// Runs one job on a thread of its own with an 8 MiB stack and waits for it to end.
//   auto done = run_on_context_thread([&] { context = generate_context(assets); });
//   if (!done) fail: "unable to create thread with 8MiB stack: ..."
#include <cstddef>
#include <functional>
#include <string>

#include "support/coded_error.hpp"

namespace velmar::app {

inline constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

// Fails only when the thread cannot be created; the error is the system's text.
[[nodiscard]] support::Result<void> run_on_context_thread(std::function<void()> job);

}  // namespace velmar::app
