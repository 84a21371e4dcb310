#pragma once
// Which of the runtime's threads the caller is on: the main thread, a task worker or a
// blocking-pool thread. Set once by each thread when it starts.
#include <string_view>

namespace velmar::app {

enum class ThreadKind { other, main, task, pool };

void set_thread_kind(ThreadKind kind);
[[nodiscard]] ThreadKind current_thread_kind();
[[nodiscard]] std::string_view thread_kind_name(ThreadKind kind);

}  // namespace velmar::app
