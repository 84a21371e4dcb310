#pragma once
// The ordered stream of Server-Sent Events frames that each connected page reads: every frame
// published reaches every subscriber in the order published, after the subscriber's first frame.
//   EventStream events(64);
//   auto s = events.subscribe(": connected\n\n");  // null when 64 are open
//   events.publish("data: 1\n\n");
//   auto frame = events.next(*s, 50ms);            // ": connected\n\n", then "data: 1\n\n"
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmar::app {

class EventStream {
 public:
  // Frames waiting for one reader; only EventStream touches them, under its lock.
  class Subscriber {
    friend class EventStream;
    std::deque<std::string> frames;
  };

  // At most `capacity` subscribers at once.
  explicit EventStream(std::size_t capacity) : capacity_(capacity) {}

  // A new subscriber whose first frame is `first_frame`, ahead of everything published after it;
  // null when `capacity` subscribers are open or the stream is closed.
  [[nodiscard]] std::shared_ptr<Subscriber> subscribe(std::string first_frame);
  void unsubscribe(const std::shared_ptr<Subscriber>& subscriber);
  void publish(const std::string& frame);
  // Ends every stream: next() then answers nullopt.
  void close();

  // The next frame; an empty text when `wait` passed without one; nullopt once closed.
  [[nodiscard]] std::optional<std::string> next(Subscriber& subscriber, std::chrono::milliseconds wait);
  [[nodiscard]] std::size_t subscriber_count();

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<Subscriber>> subscribers_;
  bool closed_ = false;
};

}  // namespace velmar::app
