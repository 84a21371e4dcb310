/*
 * One thread-local pointer names the registered scope, and results sit in that scope's list,
 * searched from the front.
 */
#include "composition/kernel_reuse.hpp"

namespace velmar::composition {

namespace {
thread_local KernelReuse* active_scope = nullptr;
}  // namespace

KernelReuse::KernelReuse() {
  if (active_scope != nullptr) return;
  active_scope = this;
  registered_ = true;
}

KernelReuse::~KernelReuse() {
  // A nested scope never registered, so its end must leave the outer scope's pointer in place.
  if (registered_) active_scope = nullptr;
}

KernelReuse* KernelReuse::active() { return active_scope; }

const Observations* KernelReuse::find(const KernelKey& key, const Observations& input) const {
  for (const Kept& k : kept_) {
    // Points into kept_, so a later keep may invalidate it; reuse_kernel copies the result at
    // once.
    if (k.key == key && k.input.same_bits(input)) return &k.output;
  }
  return nullptr;
}

void KernelReuse::keep(const KernelKey& key, const Observations& input, const Observations& output) {
  if (kept_.size() < kMaxKept) kept_.push_back({key, input, output});
}

}  // namespace velmar::composition
