/*
 * Turns each answer and message into a task on the main-thread queue.
 */
#include "app/page_outbox.hpp"

#include "app/page_message_json.hpp"

namespace velmar::app {

Settlement Settlement::rejected(std::string_view text) { return Settlement{false, json_string(text)}; }

void PageOutbox::settle(Reply reply, Settlement settlement) {
  runtime_.post_main([reply = std::move(reply), settlement = std::move(settlement)]() mutable {
    reply(std::move(settlement));
  });
}

void PageOutbox::emit(std::string event, std::string payload) {
  send(PageEvent{std::move(event), std::move(payload)});
}

void PageOutbox::send_channel(std::uint32_t channel, std::string payload) {
  send(ChannelMessage{channel, std::move(payload)});
}

void PageOutbox::send(PageMessage message) {
  runtime_.post_main([this, message = std::move(message)] {
    // The host is read when the task runs, not when it is posted, so a message still queued when
    // the host is detached is dropped.
    if (Host* host = host_) host->deliver(message);
  });
}

}  // namespace velmar::app
