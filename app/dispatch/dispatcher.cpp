#include "app/dispatch/dispatcher.hpp"

#include <cassert>
#include <exception>

namespace velmar::app {
namespace {

Settlement rejection(const std::string& text) {
  return Settlement{false, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

Settlement settlement_of(Answer answer) {
  if (answer) return Settlement{true, std::move(answer->text)};
  return rejection(answer.error());
}

// A body or decoder that throws becomes a rejection; the process goes on.
template <class F>
auto guarded(std::string_view name, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    return std::unexpected<std::string>("command " + std::string(name) + " failed: " + e.what());
  } catch (...) {
    return std::unexpected<std::string>("command " + std::string(name) + " failed");
  }
}

}  // namespace

Dispatcher::Dispatcher(Runtime& runtime, CallEnv env, std::vector<Command> table)
    : runtime_(runtime), env_(env), table_(std::move(table)) {
  for (std::size_t i = 0; i < table_.size(); ++i) {
    assert(table_[i].name.size() <= max_name_length && i <= UINT8_MAX);
    by_length_[table_[i].name.size()].push_back(static_cast<std::uint8_t>(i));
  }
}

const Command* Dispatcher::find(std::string_view name) const {
  if (name.size() > max_name_length) return nullptr;
  for (std::uint8_t i : by_length_[name.size()])
    if (table_[i].name == name) return &table_[i];
  return nullptr;
}

bool Dispatcher::dispatch(std::string_view name, std::string args_text, Reply reply) {
  const Command* command = find(name);
  if (command == nullptr) return false;
  auto decode_and_run = [this, command, args_text = std::move(args_text), reply = std::move(reply)]() mutable {
    // Freed once the body is on its way: the value of a large call takes a while to take apart.
    CallArguments args;
    if (BoundBody body = bind(*command, args_text, args, reply)) run(*command, std::move(body), std::move(reply));
  };
  switch (command->runs) {
    case ThreadClass::main:
    case ThreadClass::inline_body: decode_and_run(); break;
    case ThreadClass::task:
    case ThreadClass::pool: runtime_.spawn_task(std::move(decode_and_run)); break;
  }
  return true;
}

BoundBody Dispatcher::bind(const Command& command, const std::string& args_text, CallArguments& args,
                           Reply& reply) const {
  using Bound = std::expected<BoundBody, std::string>;
  Bound bound = guarded(command.name, [&]() -> Bound {
    // Text that is not JSON, like a value that is not an object, has no keys; a required key then
    // says what is wrong with the text.
    args = read_call_arguments(args_text);
    auto result = command.bind(Args(command.name, args, env_));
    if (!result) return std::unexpected(std::move(result).error().message);
    return std::move(*result);
  });
  if (bound) return std::move(*bound);
  env_.outbox.settle(std::move(reply), rejection(bound.error()));
  return {};
}

void Dispatcher::run(const Command& command, BoundBody body, Reply reply) const {
  auto execute = [this, &command, body = std::move(body), reply = std::move(reply)]() mutable {
    env_.outbox.settle(std::move(reply), settlement_of(guarded(command.name, body)));
  };
  if (command.runs == ThreadClass::pool) runtime_.spawn_blocking(std::move(execute));
  else execute();
}

}  // namespace velmar::app
