#pragma once
// The ordered stream of Server-Sent Events frames that each connected page reads: every frame
// published reaches every subscriber in the order published.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmar::app {

class EventStream {
 public:
  struct Subscriber {
    std::deque<std::string> frames;
  };

  [[nodiscard]] std::shared_ptr<Subscriber> subscribe();
  void unsubscribe(const std::shared_ptr<Subscriber>& subscriber);
  void publish(const std::string& frame);
  // Ends every stream: next() then answers nullopt.
  void close();

  // The next frame; an empty text when `idle` passed without one; nullopt once closed.
  [[nodiscard]] std::optional<std::string> next(Subscriber& subscriber, std::chrono::milliseconds idle);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<Subscriber>> subscribers_;
  bool closed_ = false;
};

}  // namespace velmar::app
