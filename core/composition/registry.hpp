#pragma once
// The node kinds a call knows, filed by pinned kind id after every definition passed its checks.
//   VELMAR_TRY(Registry registry, index_definitions(std::move(definitions)));
//   VELMAR_TRY(const Definition* sma, registry.get("official.sma@1"));
//   for (const Definition& d : registry.definitions()) ...   // ascending id order
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "composition/definition.hpp"
#include "composition/result.hpp"

namespace velmar::composition {

// At most this many definitions in one registry.
inline constexpr std::size_t kMaxDefinitions = 256;

class Registry {
 public:
  // The definition filed under `kind`, borrowed; "unknown_definition" when none is.
  [[nodiscard]] Result<const Definition*> get(std::string_view kind) const;
  // Copies of every definition, in ascending id order.
  [[nodiscard]] std::vector<Definition> definitions() const;

 private:
  friend Result<Registry> index_definitions(std::vector<Definition> definitions);
  Registry() = default;
  std::map<std::string, Definition, std::less<>> by_kind_;
};

// Files the definitions (a repeated id keeps the later one) and checks each in id order;
// the first failure is the result.
[[nodiscard]] Result<Registry> index_definitions(std::vector<Definition> definitions);

}  // namespace velmar::composition
