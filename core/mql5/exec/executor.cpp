/*
 * Builds the name tables of a run from a parsed program and pushes the frame that stands for the
 * globals. The function, method and define tables hold pointers into the program, so the program
 * must outlive the executor.
 */
#include "mql5/exec/executor.hpp"

namespace velmar::mql5 {

Mql5Executor::Mql5Executor(const Mql5Program& program, std::string_view source, std::optional<double> point_size)
    : program(program), source(source), point_size(point_size) {
  for (const Mql5Function& f : program.functions) {
    if (f.class_name) {
      // A second method with the same class and name replaces the first here, unlike free
      // functions below.
      methods[{*f.class_name, f.name}] = &f;
    } else {
      functions.try_emplace(f.name, &f);
    }
  }
  for (const Mql5Define& d : program.defines) defines[d.name] = &d.value;
  enum_constants.insert(program.enum_constants.begin(), program.enum_constants.end());
  for (const Mql5Global& g : program.globals) global_types[g.decl.name] = g.decl.type;
  Frame globals;
  globals.name = globals_frame_name;
  // Without this frame innermost() would call back() on an empty vector, so it is pushed before
  // the executor can be used.
  state.frames.push_back(std::move(globals));
}

const Mql5Function* Mql5Executor::find_method(std::string_view class_name, std::string_view name) const {
  const auto found = methods.find({std::string(class_name), std::string(name)});
  return found != methods.end() ? found->second : nullptr;
}

bool Mql5Executor::is_program_global(std::string_view name) const {
  return global_types.contains(name) || inputs.contains(name) || defines.contains(name);
}

}  // namespace velmar::mql5
