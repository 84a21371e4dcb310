#pragma once
// The transport-free command dispatcher: finds a command by its exact name, runs it in its thread
// class, decodes its arguments in order and settles the reply once, through the page outbox.
//   Dispatcher dispatcher(runtime, env);
//   if (!dispatcher.dispatch("explorer_list", "{}", reply)) reject("Command explorer_list not found");
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/command.hpp"
#include "app/dispatch/command_table.hpp"
#include "app/runtime.hpp"

namespace velmar::app {

class Dispatcher {
 public:
  Dispatcher(Runtime& runtime, CallEnv env, std::vector<Command> table = command_table());

  // Called on the main thread. False, and the reply untouched, when `name` is not a command.
  bool dispatch(std::string_view name, std::string args_text, Reply reply);

 private:
  static constexpr std::size_t max_name_length = 64;

  [[nodiscard]] const Command* find(std::string_view name) const;
  // Reads the arguments into `args`, decodes and binds; on a refusal settles the reply and answers
  // an empty body.
  BoundBody bind(const Command& command, const std::string& args_text, CallArguments& args, Reply& reply) const;
  void run(const Command& command, BoundBody body, Reply reply) const;

  Runtime& runtime_;
  CallEnv env_;
  std::vector<Command> table_;
  // Indices into table_ by name length, so a lookup compares only names of the same length.
  std::array<std::vector<std::uint8_t>, max_name_length + 1> by_length_;
};

}  // namespace velmar::app
