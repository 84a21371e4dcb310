/*
 * Removes variables from the executor's maps and turns their keys into names to show. A variable's
 * parts are separate entries whose keys extend its name, so removal works on key prefixes.
 */
#include "mql5/exec/exec_state.hpp"

#include "mql5/exec/kept_assignments.hpp"

namespace velmar::mql5 {

// Keys are sorted, so the parts after each mark form one run from lower_bound; rates2 is
// untouched. `name` is read again after the first erase, so it must not view a key of `vars`.
void remove_variable(Variables& vars, std::string_view name) {
  vars.erase(std::string(name));
  for (const char mark : {'.', '['}) {
    const std::string prefix = std::string(name) + mark;
    auto it = vars.lower_bound(prefix);
    while (it != vars.end() && it->first.starts_with(prefix)) it = vars.erase(it);
  }
}

void remove_base_names(Variables& vars, const NameSet& names) {
  std::erase_if(vars, [&](const auto& entry) { return names.contains(kept_base_name(entry.first)); });
}

void extend_name_set(NameSet& names, const std::map<std::string, std::vector<Mql5Field>, std::less<>>& structs) {
  for (const auto& [type, fields] : structs) {
    for (const Mql5Field& field : fields) names.insert(field.name);
  }
}

std::string display_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  // Only an empty pair is dropped: a[].b becomes a.b, while a[3] stays.
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.substr(i).starts_with("[]")) {
      ++i;
      continue;
    }
    shown += name[i];
  }
  return shown;
}

std::vector<std::string> array_names(const Variables& vars) {
  std::vector<std::string> names;
  for (const auto& [name, value] : vars) {
    if (value.series_as<SymbolicSeries::EntriesToday>() == nullptr) names.push_back(display_name(name));
  }
  return names;
}

}  // namespace velmar::mql5
