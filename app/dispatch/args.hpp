#pragma once
// The arguments of one command call and the kinds of argument that commands decode, each a small
// spec whose decode() reads one key (or one state) and refuses it with the shell's texts.
//   VELMAR_TRY(auto id, text("id").decode(args));
//   // refused: "invalid args `id` for command `environment_load`: invalid type: null, expected a string"
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "app/app_handle.hpp"
#include "app/page_outbox.hpp"
#include "app/states/state_registry.hpp"
#include "support/coded_error.hpp"

namespace velmar::app {

using support::CodedError;
using support::Result;

// What a call can take besides its JSON keys.
struct CallEnv {
  const StateRegistry& states;
  const AppHandle& app;
  PageOutbox& outbox;
};

// A call's argument text as the dispatcher reads it: strict JSON, nested at most 128 levels.
// Text that cannot be read has no keys and keeps why.
struct CallArguments {
  nlohmann::json value;
  std::string unreadable;  // empty when the text is JSON
};
[[nodiscard]] CallArguments read_call_arguments(std::string_view text);

// The arguments of one call while its specs decode them, one key after another. A spec that hands
// a JSON value on as it is (a record, any value) moves it out: each key is decoded once.
class Args {
 public:
  Args(std::string_view command, CallArguments& arguments, const CallEnv& env)
      : command_(command), arguments_(&arguments), env_(env) {}

  [[nodiscard]] std::string_view command() const { return command_; }
  [[nodiscard]] const CallEnv& env() const { return env_; }
  // The value under `key`; nullptr when missing or when the arguments are not an object.
  [[nodiscard]] const nlohmann::json* find(std::string_view key) const;
  // The same value, to be moved out by its spec.
  [[nodiscard]] nlohmann::json* take(std::string_view key) const;

  // "invalid args `{key}` for command `{name}`: {reason}"
  [[nodiscard]] CodedError invalid(std::string_view key, std::string_view reason) const;
  // The same, with the reason "command {name} missing required key {key}", or, when the call's
  // text is not JSON, what is wrong with it.
  [[nodiscard]] CodedError missing(std::string_view key) const;

 private:
  std::string_view command_;
  CallArguments* arguments_;
  const CallEnv& env_;
};

// A progress channel that the page passed as {"channel": N}; its messages reach that page in order.
class ProgressChannel {
 public:
  ProgressChannel(std::uint32_t id, PageOutbox& outbox) : id_(id), outbox_(&outbox) {}
  void send(std::string payload_json) const { outbox_->send_channel(id_, std::move(payload_json)); }

 private:
  std::uint32_t id_;
  PageOutbox* outbox_;
};

// A registered state, found by its type.
template <class T>
struct state {
  using value_type = T*;
  [[nodiscard]] Result<T*> decode(const Args& args) const {
    if (T* found = args.env().states.find<T>()) return found;
    return support::fail("invalid_args", "state `" + std::string(T::state_name) + "` is not registered for command `" +
                                             std::string(args.command()) + "`");
  }
};

// The application handle; always there.
struct app_handle {
  using value_type = const AppHandle*;
  [[nodiscard]] Result<const AppHandle*> decode(const Args& args) const { return &args.env().app; }
};

#define VELMAR_ARG_SPEC(spec_name, value_t)                         \
  struct spec_name {                                                \
    std::string_view key;                                           \
    using value_type = value_t;                                     \
    [[nodiscard]] Result<value_t> decode(const Args& args) const;   \
  }
VELMAR_ARG_SPEC(text, std::string);
VELMAR_ARG_SPEC(optional_text, std::optional<std::string>);
VELMAR_ARG_SPEC(optional_number, std::optional<double>);
VELMAR_ARG_SPEC(flag, bool);
VELMAR_ARG_SPEC(u64, std::uint64_t);
VELMAR_ARG_SPEC(i64, std::int64_t);
VELMAR_ARG_SPEC(u32, std::uint32_t);
VELMAR_ARG_SPEC(any_value, nlohmann::json);
VELMAR_ARG_SPEC(text_list, std::vector<std::string>);
VELMAR_ARG_SPEC(i64_list, std::vector<std::int64_t>);
VELMAR_ARG_SPEC(number_list, std::vector<double>);
VELMAR_ARG_SPEC(channel, ProgressChannel);
#undef VELMAR_ARG_SPEC

// A structured value (an object, or a list of its fields) that its owning reader decodes; until
// that reader exists it is passed on as it came. `expected` names it: "struct GraphDocument".
struct record {
  std::string_view key;
  std::string_view expected;
  using value_type = nlohmann::json;
  [[nodiscard]] Result<nlohmann::json> decode(const Args& args) const;
};
// A list of structured values, each checked as `record` checks one.
struct record_list {
  std::string_view key;
  std::string_view expected;
  using value_type = nlohmann::json;
  [[nodiscard]] Result<nlohmann::json> decode(const Args& args) const;
};

}  // namespace velmar::app
