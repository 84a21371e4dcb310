#include "mql5/value/shared.hpp"

namespace velmar::mql5 {
namespace {

// Trivially destructible, so a value released while the thread ends still finds them.
thread_local SharedNode* released_queue = nullptr;
thread_local bool freeing = false;

}  // namespace

void release_shared(SharedNode* node) noexcept {
  if (--node->references_ != 0) return;
  node->next_released_ = released_queue;
  released_queue = node;
  if (freeing) return;  // an outer call is freeing: it takes this one from the queue
  freeing = true;
  while (released_queue != nullptr) {
    SharedNode* next = released_queue;
    released_queue = next->next_released_;
    delete next;  // its own references go back through release_shared and join the queue
  }
  freeing = false;
}

}  // namespace velmar::mql5
