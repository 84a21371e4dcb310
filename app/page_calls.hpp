#pragma once
// Every call of the page, judged by the page's permissions: application commands go to the
// dispatcher for a page of our own local origin; of the shell's own commands only the event
// listen and unlisten pair is granted; everything else is refused.
//   calls.call("plugin:window|set_title", "{}", Origin::local, reply);
//   // rejected: "Command plugin:window|set_title not allowed by ACL"
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/dispatch/dispatcher.hpp"
#include "app/page_outbox.hpp"

namespace velmar::app {

// local: content that the host serves itself; remote: a page of any other origin.
enum class Origin { local, remote };

class PageCalls {
 public:
  PageCalls(Dispatcher& dispatcher, PageOutbox& outbox) : dispatcher_(dispatcher), outbox_(outbox) {}

  // Called on the main thread for each call; the reply is settled exactly once.
  void call(std::string_view name, std::string args_text, Origin origin, Reply reply);

 private:
  void shell_command(std::string_view name, const std::string& args_text, Reply reply);

  Dispatcher& dispatcher_;
  PageOutbox& outbox_;
  std::uint32_t next_listener_ = 1;
};

}  // namespace velmar::app
