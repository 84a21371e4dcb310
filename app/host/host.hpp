#pragma once
// What a shell host does for the core: it shows the page (the GTK window, or the loopback host
// for tests), hands the page's calls to PageCalls on the main thread, delivers events and
// channel messages to the page in order, carries out window requests and runs the event loop.
//   class GtkHost final : public Host { ... };
//   host.deliver(PageEvent{"updater://available", "null"});  // main thread only
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velmar::app {

// An event to every listener of the page; payload is JSON text.
struct PageEvent {
  std::string event;
  std::string payload;
};
// One message of a progress channel that the page passed to a command; payload is JSON text.
struct ChannelMessage {
  std::uint32_t channel = 0;
  std::string payload;
};
using PageMessage = std::variant<PageEvent, ChannelMessage>;

inline constexpr std::string_view main_window_label = "main";

class Host {
 public:
  virtual ~Host() = default;

  // Called on the main thread, in the order the messages were sent.
  virtual void deliver(const PageMessage& message) = 0;

  // Window requests by label; false when there is no such window or the request failed.
  [[nodiscard]] virtual bool has_window(std::string_view label) const = 0;
  virtual bool restore(std::string_view label) = 0;  // leave the minimised state
  virtual bool show(std::string_view label) = 0;
  virtual bool focus(std::string_view label) = 0;

  // Runs the event loop on the main thread, pumping Runtime's main-thread queue, until quit().
  virtual void run() = 0;
  // Ends the event loop; callable from any thread.
  virtual void quit() = 0;
};

}  // namespace velmar::app
