/*
 * Joins the message texts by hand: only the event name is escaped, and payloads go in unchanged,
 * so a payload that is not valid JSON would spoil the whole message.
 */
#include "app/page_message_json.hpp"

#include <nlohmann/json.hpp>

namespace velmar::app {

std::string page_message_json(const PageMessage& message) {
  struct Writer {
    std::string operator()(const PageEvent& e) const {
      return R"({"kind":"event","event":)" + json_string(e.event) + R"(,"payload":)" + e.payload + "}";
    }
    std::string operator()(const ChannelMessage& m) const {
      return R"({"kind":"channel","channel":)" + std::to_string(m.channel) + R"(,"message":)" + m.payload + "}";
    }
  };
  return std::visit(Writer{}, message);
}

std::string json_string(std::string_view text) {
  // The default error handler would throw on bytes that are not UTF-8.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmar::app
