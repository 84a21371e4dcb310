/*
 * Collects request headers for many sockets on one polling thread. admit() queues a descriptor
 * under the mutex and signals an eventfd, which wakes the thread from poll to move the queue into
 * a list that it alone uses. Each pass reads what has arrived, then hands a connection on, closes
 * it or keeps it until its deadline.
 */
#include "app/host/loopback/header_gate.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "app/page_message_json.hpp"

namespace velmar::app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view header_end = "\r\n\r\n";

// A short answer written without waiting (the connection is closed right after it), best effort.
void answer_and_close(int fd, std::string_view status_line, std::string_view text) {
  const std::string body = json_string(text);
  const std::string answer = "HTTP/1.1 " + std::string(status_line) +
                             "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
}

}  // namespace

HeaderGate::HeaderGate(std::chrono::milliseconds deadline, Ready ready)
    : deadline_(deadline), ready_(std::move(ready)), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_fd_ < 0) throw std::system_error(errno, std::generic_category(), "the page host's header gate");
  thread_ = std::thread([this] { run(); });
}

HeaderGate::~HeaderGate() {
  // The thread polls wake_fd_, so it must be joined before that descriptor is closed.
  stop();
  ::close(wake_fd_);
}

void HeaderGate::admit(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      admitted_.push_back(fd);
      // Marks the descriptor as taken, so the code after the lock wakes the thread instead of
      // closing it.
      fd = -1;
    }
  }
  if (fd >= 0) ::close(fd);
  else wake();
}

void HeaderGate::stop() {
  {
    std::lock_guard lock(mutex_);
    // The destructor calls stop() again after an explicit one; returning here keeps the thread
    // from being joined twice.
    if (stopping_) return;
    stopping_ = true;
  }
  wake();
  thread_.join();
}

std::size_t HeaderGate::waiting() {
  std::lock_guard lock(mutex_);
  return waiting_count_ + admitted_.size();
}

void HeaderGate::wake() {
  const std::uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
}

void HeaderGate::run() {
  // In the order admitted, which is also the order of their deadlines.
  std::vector<Waiting> waiting;
  std::vector<pollfd> polled;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      // The deadline counts from this moment, not from admit().
      for (int fd : admitted_) waiting.push_back({fd, Clock::now() + deadline_, {}});
      admitted_.clear();
      if (stopping_) {
        for (const Waiting& w : waiting) ::close(w.fd);
        waiting_count_ = 0;
        return;
      }
      for (; waiting.size() > max_waiting; waiting.erase(waiting.begin())) ::close(waiting.front().fd);
      waiting_count_ = waiting.size();
    }
    // Slot 0 is the wake descriptor, so waiting[i] has slot i + 1; the pre-increment in the erase
    // below relies on that, and the list must not change in between.
    polled.assign(1, pollfd{wake_fd_, POLLIN, 0});
    for (const Waiting& w : waiting) polled.push_back(pollfd{w.fd, POLLIN, 0});
    int timeout = -1;
    if (!waiting.empty()) {
      // Rounded up, because 0.4 ms cut down to 0 would make poll spin until the deadline. A
      // deadline already past is raised to 0, as a negative timeout would wait without end.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(waiting.front().deadline - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) continue;
    if (polled[0].revents != 0) {
      std::uint64_t count = 0;
      (void)::read(wake_fd_, &count, sizeof count);
    }
    const auto now = Clock::now();
    std::size_t i = 0;
    std::erase_if(waiting, [&](Waiting& w) {
      const pollfd& p = polled[++i];
      // Reading comes before the deadline test, so headers found complete in this pass are handed
      // on even if just late.
      if (p.revents != 0 && read_from(w)) return true;
      if (now < w.deadline) return false;
      if (w.received.empty()) ::close(w.fd);
      else answer_and_close(w.fd, "408 Request Timeout", "The request's headers did not arrive in time.");
      return true;
    });
    std::lock_guard lock(mutex_);
    waiting_count_ = waiting.size();
  }
}

bool HeaderGate::read_from(Waiting& w) {
  char chunk[16 << 10];
  for (;;) {
    const ssize_t got = ::recv(w.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      // The blank line may have begun in what came before.
      const std::size_t search_from = w.received.size() - std::min(w.received.size(), header_end.size() - 1);
      w.received.append(chunk, static_cast<std::size_t>(got));
      // With 100 bytes held that end in "\r\n\r" and a "\n" arriving, the search starts at 97 and
      // finds the blank line there.
      if (w.received.find(header_end, search_from) != std::string::npos) {
        // Runs on the gate's own thread, without the lock: a callback that blocks would hold up
        // every other waiting connection.
        ready_(w.fd, std::move(w.received));
        return true;
      }
      if (w.received.size() > max_header_bytes) {
        answer_and_close(w.fd, "431 Request Header Fields Too Large", "The request's headers are larger than 64 KiB.");
        return true;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    ::close(w.fd);  // the peer left, or the connection failed, before its headers
    return true;
  }
}

}  // namespace velmar::app
