#pragma once
// Static checking of one node instance: each input's signature against its port under the
// instance's unit and alignment variables, and the output signature inferred through
// composite bodies without computing any value.
//   VariableBindings bindings;
//   VELMAR_CHECK(unify_port(bindings, definition.inputs[0], close_signature));
//   VELMAR_TRY(ValueSignature out, infer_output(registry, "official.rsi@1", {{"series", close}}, {}));
#include <map>
#include <string>
#include <string_view>

#include "composition/definition.hpp"
#include "composition/node_value.hpp"
#include "composition/registry.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// The unit and alignment variables bound so far while one instance (or step) is checked.
struct VariableBindings {
  std::map<std::string, Unit, std::less<>> units;
  std::map<std::string, Alignment, std::less<>> alignments;
};

// Signatures by input port id, or by instance or step id.
using SignatureMap = std::map<std::string, ValueSignature, std::less<>>;

// Shape, then unit rule, then alignment variable; binds a variable the first time it is named.
[[nodiscard]] Result<void> unify_port(VariableBindings& bindings, const PortContract& port,
                                      const ValueSignature& signature);

// The output signature of an instance of `kind` with these inputs and (unresolved) params.
// Errors of its own checks carry the kind id in front of the message.
[[nodiscard]] Result<ValueSignature> infer_output(const Registry& registry, std::string_view kind,
                                                  const SignatureMap& inputs, const ParamValues& params);

}  // namespace velmar::composition
