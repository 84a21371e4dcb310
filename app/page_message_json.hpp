#pragma once
// The JSON text of a message to the page, the same for every host:
//   {"kind":"event","event":"updater://available","payload":null}
//   {"kind":"channel","channel":7,"message":{"downloaded":10,"total":100}}
#include <string>

#include "app/host/host.hpp"

namespace velmar::app {

// Payloads are compact JSON already, so the text is one line.
[[nodiscard]] std::string page_message_json(const PageMessage& message);

}  // namespace velmar::app
