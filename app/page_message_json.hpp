#pragma once
// The JSON texts that go to the page, the same for every host: messages,
//   {"kind":"event","event":"updater://available","payload":null}
//   {"kind":"channel","channel":7,"message":{"downloaded":10,"total":100}}
// and texts as JSON strings, such as the rejection of a call.
#include <string>
#include <string_view>

#include "app/host/host.hpp"

namespace velmar::app {

// Payloads are compact JSON already, so the text is one line.
[[nodiscard]] std::string page_message_json(const PageMessage& message);

// `text` as a JSON string. Bytes that are not UTF-8 (a command name from a URL, say) are written
// as U+FFFD, so that writing an answer never fails.
[[nodiscard]] std::string json_string(std::string_view text);

}  // namespace velmar::app
