#include "composition/internal/element_wise.hpp"

#include <algorithm>

namespace velmar::composition::internal {

void keep_where_both_known(const Observations& a, const Observations& b, Observations& out) {
  // Where both are known from some position on, out is unknown before the later one and known
  // after it.
  auto a_from = a.known_from();
  auto b_from = a_from ? b.known_from() : std::nullopt;
  if (a_from && b_from) {
    out.known_only_from(std::max(*a_from, *b_from));
    return;
  }
  auto ak = a.known();
  auto bk = b.known();
  auto out_v = out.values();
  auto out_known = out.known();
  for (std::size_t i = 0; i < out_v.size(); ++i) {
    bool both = ak[i] != 0 && bk[i] != 0;
    out_known[i] = both;
    if (!both) out_v[i] = 0.0;
  }
}

}  // namespace velmar::composition::internal
