#include "composition/topological_order.hpp"

#include <map>
#include <set>

namespace velmar::composition {

namespace {
struct Node {
  std::size_t in_degree = 0;
  std::vector<std::string> successors;
};
}  // namespace

Result<std::vector<std::string>> topological_order(std::vector<std::string> ids, std::vector<Edge> edges) {
  std::map<std::string, Node, std::less<>> nodes;
  for (auto& id : ids) nodes.try_emplace(std::move(id));
  if (nodes.size() < ids.size()) return fail("duplicate_id", "Identifiers must be unique.");
  for (auto& [source, target] : edges) {
    auto from = nodes.find(source);
    auto to = nodes.find(target);
    if (from == nodes.end() || to == nodes.end()) {
      return fail(CodedError::make_owned("missing_reference", "Missing endpoint: " + source + " -> " + target));
    }
    to->second.in_degree += 1;
    from->second.successors.push_back(std::move(target));
  }
  std::set<std::string_view> ready;
  for (const auto& [id, node] : nodes) {
    if (node.in_degree == 0) ready.insert(id);
  }
  std::vector<std::string> order;
  order.reserve(nodes.size());
  while (!ready.empty()) {
    auto current = nodes.find(*ready.begin());
    ready.erase(ready.begin());
    order.push_back(current->first);
    for (const auto& successor : current->second.successors) {
      auto next = nodes.find(successor);
      if (--next->second.in_degree == 0) ready.insert(next->first);
    }
  }
  if (order.size() < nodes.size()) return fail("cycle", "Dataflow and definition references must be acyclic.");
  return order;
}

Result<std::vector<const Step*>> order_steps(const std::vector<Step>& steps) {
  std::vector<std::string> ids;
  std::vector<Edge> edges;
  std::map<std::string_view, const Step*> by_id;
  for (const auto& step : steps) {
    ids.push_back(step.id);
    by_id.emplace(step.id, &step);
    for (const auto& [port, source] : step.inputs) {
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
