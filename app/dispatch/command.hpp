#pragma once
// One row of the command table: the name, the thread class, the argument specs in decoding order
// and the body. An area file lists its rows.
//   command("explorer_list", ThreadClass::task, explorer_list_body, state<ExplorerState>{})
#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/dispatch/args.hpp"

namespace velmar::app {

// main: on the main thread in the owning area's body; inline_body: on the main thread with the
// body in the dispatcher; task: decoded and run on a task worker; pool: decoded on a task worker,
// run on the blocking pool.
enum class ThreadClass { main, inline_body, task, pool };

// A command's answer: compact JSON text.
struct JsonText {
  std::string text;
};
// The answer, or the text the call is rejected with.
using Answer = std::expected<JsonText, std::string>;
// A body with its arguments bound, ready to run in its thread class.
using BoundBody = std::function<Answer()>;

struct Command {
  std::string_view name;
  ThreadClass runs;
  // Decodes the arguments in order and binds them to the body; the first failure refuses the call.
  std::function<Result<BoundBody>(const Args&)> bind;
};

// The answer for a JSON value, written as compact JSON; a value that cannot be written becomes a
// rejection with the writer's description.
[[nodiscard]] Answer answer_json(const nlohmann::json& value);
[[nodiscard]] Answer answer_null();

// Decodes every spec in order, stopping at the first that fails.
template <class... Specs>
Result<std::tuple<typename Specs::value_type...>> decode_all(const Args& args, const Specs&... specs) {
  std::tuple<std::optional<typename Specs::value_type>...> slots;
  std::optional<CodedError> error;
  auto decode_one = [&](auto& slot, const auto& spec) {
    if (error) return;
    auto decoded = spec.decode(args);
    if (decoded) slot = std::move(*decoded);
    else error = std::move(decoded).error();
  };
  std::apply([&](auto&... slot) { (decode_one(slot, specs), ...); }, slots);
  if (error) return std::unexpected(std::move(*error));
  return std::apply([](auto&... slot) { return std::make_tuple(std::move(*slot)...); }, slots);
}

// A row whose body takes the decoded values in spec order and returns an Answer.
template <class Body, class... Specs>
[[nodiscard]] Command command(std::string_view name, ThreadClass runs, Body body, Specs... specs) {
  return Command{name, runs, [body, specs...](const Args& args) -> Result<BoundBody> {
                   auto decoded = decode_all(args, specs...);
                   if (!decoded) return std::unexpected(std::move(decoded).error());
                   return BoundBody([body, values = std::move(*decoded)]() mutable { return std::apply(body, std::move(values)); });
                 }};
}

}  // namespace velmar::app
