#include "app/page_message_json.hpp"

#include <nlohmann/json.hpp>

namespace velmar::app {

std::string page_message_json(const PageMessage& message) {
  struct Writer {
    std::string operator()(const PageEvent& e) const {
      return R"({"kind":"event","event":)" + nlohmann::json(e.event).dump() + R"(,"payload":)" + e.payload + "}";
    }
    std::string operator()(const ChannelMessage& m) const {
      return R"({"kind":"channel","channel":)" + std::to_string(m.channel) + R"(,"message":)" + m.payload + "}";
    }
  };
  return std::visit(Writer{}, message);
}

}  // namespace velmar::app
