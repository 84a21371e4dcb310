#include "mql5/exec/kept_assignments.hpp"

namespace velmar::mql5 {
namespace {

std::string_view drop_trailing_brackets(std::string_view name) {
  while (name.ends_with("[]")) name.remove_suffix(2);
  return name;
}

}  // namespace

std::string_view kept_base_name(std::string_view name) {
  name = drop_trailing_brackets(name);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return drop_trailing_brackets(name);
}

void record_kept_assignment(Mql5Executor&, const Place&, bool, const SymbolicValue&, ByteSpan) {}

}  // namespace velmar::mql5
