#pragma once
// The checks the registry runs on each definition it files.
#include <functional>
#include <string_view>
#include <vector>

#include "composition/definition.hpp"
#include "composition/result.hpp"
#include "composition/topological_order.hpp"

namespace velmar::composition::internal {

// Finds a definition among those being filed; null when it is not there.
using DefinitionLookup = std::function<const Definition*(std::string_view kind)>;

// Id, ports, contract and docs, params, preview, defaults and body, first failure only.
// Appends one (step definition, composite kind) reference per composite step.
[[nodiscard]] Result<void> check_definition(const Definition& definition, const DefinitionLookup& lookup,
                                            std::vector<Edge>& references);

}  // namespace velmar::composition::internal
