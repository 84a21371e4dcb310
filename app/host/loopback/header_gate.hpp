#pragma once
// Where a new connection waits until its request's headers have arrived, on one thread for every
// connection: only a complete header block (the bytes up to the blank line, with what came after
// them) is handed on, so that a peer sending slowly, or nothing, holds no worker. Headers must
// arrive within the deadline; a connection past it is answered 408 (silently closed when it sent
// nothing) and one whose headers grow past 64 KiB is answered 431.
//   HeaderGate gate(5s, [&](int fd, std::string head) { workers.enqueue(serve(fd, std::move(head))); });
//   gate.admit(accepted_fd);   // the gate owns the descriptor until it hands it on or closes it
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmar::app {

class HeaderGate {
 public:
  // Receives the descriptor and every byte read from it so far.
  using Ready = std::function<void(int fd, std::string received)>;

  static constexpr std::size_t max_header_bytes = 64u << 10;
  // Beyond this many waiting connections the one waiting longest is closed.
  static constexpr std::size_t max_waiting = 512;

  HeaderGate(std::chrono::milliseconds deadline, Ready ready);
  ~HeaderGate();
  HeaderGate(const HeaderGate&) = delete;
  HeaderGate& operator=(const HeaderGate&) = delete;

  // Takes a freshly accepted connection; after stop() it is closed at once.
  void admit(int fd);
  // Closes every waiting connection and ends the thread; nothing is handed on after it returns.
  void stop();
  [[nodiscard]] std::size_t waiting();

 private:
  struct Waiting {
    int fd;
    std::chrono::steady_clock::time_point deadline;
    std::string received;
  };

  void run();
  // Reads what `w` has; true when it is done with (handed on or closed).
  bool read_from(Waiting& w);
  void wake();

  const std::chrono::milliseconds deadline_;
  const Ready ready_;
  const int wake_fd_;
  std::mutex mutex_;
  std::vector<int> admitted_;  // under mutex_, until the thread takes them
  bool stopping_ = false;      // under mutex_
  std::size_t waiting_count_ = 0;  // under mutex_, for waiting()
  std::thread thread_;
};

}  // namespace velmar::app
