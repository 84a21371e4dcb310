#pragma once
// The ordered road from the core to the page: call answers, events and channel messages are
// posted to the main-thread queue and reach their target there, in the order sent.
//   outbox.emit("updater://available", "null");
//   outbox.send_channel(7, R"({"downloaded":10,"total":100})");
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "app/host/host.hpp"
#include "app/runtime.hpp"

namespace velmar::app {

// How a call settled: ok with the answer's JSON text, or rejected with the text as a JSON string.
struct Settlement {
  bool ok = false;
  std::string json;

  // The rejection with `text`, whatever its bytes (see json_string).
  [[nodiscard]] static Settlement rejected(std::string_view text);

  friend bool operator==(const Settlement&, const Settlement&) = default;
};
// Settles one page call; run on the main thread, exactly once per call.
using Reply = std::function<void(Settlement)>;

class PageOutbox {
 public:
  explicit PageOutbox(Runtime& runtime) : runtime_(runtime) {}

  // Where events and channel messages go: set from any thread once the host exists, and to null
  // before it goes; read on the main thread.
  void attach(Host* host) { host_ = host; }

  void settle(Reply reply, Settlement settlement);
  void emit(std::string event, std::string payload);
  void send_channel(std::uint32_t channel, std::string payload);

 private:
  void send(PageMessage message);

  Runtime& runtime_;
  std::atomic<Host*> host_ = nullptr;
};

}  // namespace velmar::app
