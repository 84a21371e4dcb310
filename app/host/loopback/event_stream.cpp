/*
 * Gives each subscriber its own queue of frames, with one mutex guarding them all. Publishing
 * copies the frame into each queue, and readers sleep on a shared condition variable until a frame
 * or the close arrives. Closing is final, since nothing resets the flag.
 */
#include "app/host/loopback/event_stream.hpp"

#include <algorithm>

namespace velmar::app {

std::shared_ptr<EventStream::Subscriber> EventStream::subscribe(std::string first_frame) {
  auto subscriber = std::make_shared<Subscriber>();
  std::lock_guard lock(mutex_);
  if (closed_ || subscribers_.size() >= capacity_) return nullptr;
  subscriber->frames.push_back(std::move(first_frame));
  // Joins the list with its first frame already queued, under the same lock, so no publish can
  // slip in ahead of it.
  subscribers_.push_back(subscriber);
  return subscriber;
}

void EventStream::unsubscribe(const std::shared_ptr<Subscriber>& subscriber) {
  std::lock_guard lock(mutex_);
  std::erase(subscribers_, subscriber);
}

void EventStream::publish(const std::string& frame) {
  std::lock_guard lock(mutex_);
  for (auto& subscriber : subscribers_) subscriber->frames.push_back(frame);
  changed_.notify_all();
}

void EventStream::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

std::optional<std::string> EventStream::next(Subscriber& subscriber, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [&] { return closed_ || !subscriber.frames.empty(); });
  // Tested before the queue, so frames still unread at the close are dropped.
  if (closed_) return std::nullopt;
  if (subscriber.frames.empty()) return std::string();
  std::string frame = std::move(subscriber.frames.front());
  subscriber.frames.pop_front();
  return frame;
}

std::size_t EventStream::subscriber_count() {
  std::lock_guard lock(mutex_);
  return subscribers_.size();
}

}  // namespace velmar::app
