#pragma once
// Independent calls of one task on a few threads at once, the calling thread among them.
//   std::vector<std::string> texts(lines.size());
//   run_in_parallel(lines.size(), 8, [&](std::size_t i) { texts[i] = write(lines[i]); });
#include <cstddef>
#include <functional>

namespace velmar::support {

// Calls task(i) once for every i < count, on at most `threads` threads (the caller's included,
// fewer when the system gives no more), and returns when every call has returned; the first
// exception of a call is rethrown here once all calls have ended. The other threads are workers
// kept for the process (at most 64), started on first need; callers at the same time share them.
void run_in_parallel(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task);

}  // namespace velmar::support
