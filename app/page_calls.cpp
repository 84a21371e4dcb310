#include "app/page_calls.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "support/json_quick.hpp"

namespace velmar::app {
namespace {

// The shell's own commands are named "plugin:<plugin>|<command>".
constexpr std::string_view shell_prefix = "plugin:";
constexpr std::string_view event_listen = "plugin:event|listen";
constexpr std::string_view event_unlisten = "plugin:event|unlisten";
// The shell commands that a local page may call. Channel messages travel with the events and
// are never refused.
constexpr std::array granted_shell_commands{event_listen, event_unlisten};

std::string refused_text(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

}  // namespace

void PageCalls::call(std::string_view name, std::string args_text, Origin origin, Reply reply) {
  bool shell = name.starts_with(shell_prefix);
  if (origin == Origin::remote) return outbox_.settle(std::move(reply), Settlement::rejected(refused_text(name)));
  if (shell) return shell_command(name, args_text, std::move(reply));
  // The dispatcher leaves the reply alone when it does not know the name.
  auto pending = std::make_shared<Reply>(std::move(reply));
  if (!dispatcher_.dispatch(name, std::move(args_text), [pending](Settlement s) { (*pending)(std::move(s)); }))
    outbox_.settle(std::move(*pending), Settlement::rejected("Command " + std::string(name) + " not found"));
}

void PageCalls::shell_command(std::string_view name, const std::string& args_text, Reply reply) {
  if (std::find(granted_shell_commands.begin(), granted_shell_commands.end(), name) == granted_shell_commands.end())
    return outbox_.settle(std::move(reply), Settlement::rejected(refused_text(name)));
  auto read = support::parse_json_quick(args_text);
  const nlohmann::json args = read ? std::move(*read) : nlohmann::json();
  if (!args.is_object() || !args.contains("event") || !args["event"].is_string())
    return outbox_.settle(std::move(reply), Settlement::rejected("invalid args `event` for command `" +
                                                                 std::string(name) + "`: an event name is required"));
  // The event stream carries every event; a listener id lets the page pair listen and unlisten.
  if (name == event_listen) return outbox_.settle(std::move(reply), Settlement{true, std::to_string(next_listener_++)});
  outbox_.settle(std::move(reply), Settlement{true, "null"});
}

}  // namespace velmar::app
