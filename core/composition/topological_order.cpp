/*
 * Puts ids in dependency order, sources before targets, and applies that to the steps of a
 * definition. Ids are sorted and replaced by their places, so the graph work runs on integers and
 * ties go to the smallest id, which makes the result independent of input order. Duplicates are
 * refused first, then unknown endpoints, then cycles. order_steps turns step inputs into edges and
 * maps the ordered ids back to steps.
 */
#include "composition/topological_order.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <queue>

namespace velmar::composition {

namespace {

// The edges as places in the sorted ids, or the first edge with an end that is not an id.
Result<std::vector<std::pair<std::uint32_t, std::uint32_t>>> edge_places(const std::vector<std::string>& sorted,
                                                                         const std::vector<Edge>& edges) {
  // Binary search, so it is correct only on sorted ids. lower_bound returns the first id not less
  // than the one sought, hence the equality test.
  auto place = [&](const std::string& id) -> std::optional<std::uint32_t> {
    auto found = std::ranges::lower_bound(sorted, id);
    if (found == sorted.end() || *found != id) return std::nullopt;
    return static_cast<std::uint32_t>(found - sorted.begin());
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
  places.reserve(edges.size());
  for (const auto& [source, target] : edges) {
    auto from = place(source);
    auto to = place(target);
    if (!from || !to) {
      return fail(CodedError::make_owned("missing_reference", "Missing endpoint: " + source + " -> " + target));
    }
    places.emplace_back(*from, *to);
  }
  return places;
}

}  // namespace

Result<std::vector<std::string>> topological_order(std::vector<std::string> ids, std::vector<Edge> edges) {
  // Sorted, an id's place is its rank: the smallest ready place is the smallest ready id.
  std::ranges::sort(ids);
  if (std::ranges::adjacent_find(ids) != ids.end()) return fail("duplicate_id", "Identifiers must be unique.");
  VELMAR_TRY(const auto links, edge_places(ids, edges));
  // The successors of place i are successors[first[i] .. first[i + 1]).
  const std::size_t n = ids.size();
  // Counts go one place to the right so that the running sum below turns them into start offsets.
  // With links 0->1, 0->2 and 1->2, first goes from {0, 2, 1, 0} to {0, 2, 3, 3}.
  std::vector<std::uint32_t> first(n + 1, 0);
  std::vector<std::uint32_t> in_degree(n, 0);
  for (auto [from, to] : links) {
    ++first[from + 1];
    ++in_degree[to];
  }
  for (std::size_t i = 0; i < n; ++i) first[i + 1] += first[i];
  std::vector<std::uint32_t> successors(links.size());
  // The next free slot of each place; a copy, because first must stay intact for the walk below.
  std::vector<std::uint32_t> filled(first.begin(), first.end() - 1);
  for (auto [from, to] : links) successors[filled[from]++] = to;

  // std::greater makes this a min-heap, so the smallest ready place comes out first.
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> ready;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (in_degree[i] == 0) ready.push(i);
  }
  std::vector<std::string> order;
  order.reserve(n);
  while (!ready.empty()) {
    const std::uint32_t current = ready.top();
    ready.pop();
    // Moving the string out is fine because a place enters the queue once, and later steps use
    // numbers alone.
    order.push_back(std::move(ids[current]));
    for (std::uint32_t k = first[current]; k < first[current + 1]; ++k) {
      // A repeated edge is counted twice in in_degree and also listed twice, so the count still
      // reaches 0.
      if (--in_degree[successors[k]] == 0) ready.push(successors[k]);
    }
  }
  // Ids on a cycle, or reachable from one, never drop to 0 and are left out of order.
  if (order.size() < n) return fail("cycle", "Dataflow and definition references must be acyclic.");
  return order;
}

// The result points into `steps`, which must outlive it and must not be resized meanwhile.
Result<std::vector<const Step*>> order_steps(const std::vector<Step>& steps) {
  std::vector<std::string> ids;
  std::vector<Edge> edges;
  std::map<std::string_view, const Step*> by_id;
  for (const auto& step : steps) {
    ids.push_back(step.id);
    by_id.emplace(step.id, &step);
    for (const auto& [port, source] : step.inputs) {
      // Inputs from other kinds of source put no constraint on the order.
      if (source.from == Source::From::step) edges.emplace_back(source.id, step.id);
    }
  }
  VELMAR_TRY(auto order, topological_order(std::move(ids), std::move(edges)));
  std::vector<const Step*> out;
  out.reserve(order.size());
  for (const auto& id : order) out.push_back(by_id.at(id));
  return out;
}

}  // namespace velmar::composition
