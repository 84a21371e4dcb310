/*
 * Keeps the kind in thread-local storage, so each thread labels only itself and no lock is needed.
 */
#include "app/thread_kind.hpp"

namespace velmar::app {
namespace {
thread_local ThreadKind this_thread_kind = ThreadKind::other;
}

void set_thread_kind(ThreadKind kind) { this_thread_kind = kind; }
ThreadKind current_thread_kind() { return this_thread_kind; }

std::string_view thread_kind_name(ThreadKind kind) {
  switch (kind) {
    case ThreadKind::main: return "main";
    case ThreadKind::task: return "task";
    case ThreadKind::pool: return "pool";
    // Shares the return below with values outside the enum.
    case ThreadKind::other: break;
  }
  return "other";
}

}  // namespace velmar::app
