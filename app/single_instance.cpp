/*
 * Lets one process hold a file lock and serve a Unix socket, while a launch that cannot get the
 * lock connects to that socket, sends one JSON line and waits for a reply. The folder is checked
 * and the address built before the lock is tried, and the lock decides the rest: its holder binds,
 * listens and starts the serve() thread, any other launch goes through hand_over() and returns an
 * empty claim. serve() takes one connection at a time and replies after the callback has returned.
 */
#include "app/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace velmar::app {
namespace {

using support::fail;
using support::Result;
using Clock = std::chrono::steady_clock;

constexpr std::size_t max_handover_bytes = 64 * 1024;
constexpr std::string_view handover_ack = "ok\n";

std::string errno_text() { return std::strerror(errno); }

Result<void> ensure_private_dir(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("single_instance", "the runtime folder " + dir.string() + " cannot be created: " + errno_text());
  struct stat st {};
  // lstat does not follow links, so a symbolic link here fails the S_ISDIR test even when it
  // points to a private folder.
  if (::lstat(dir.c_str(), &st) != 0)
    return fail("single_instance", "the runtime folder " + dir.string() + " cannot be read: " + errno_text());
  // The mask 077 covers group and others: mode 0700 leaves 0 and passes, 0755 leaves 055 and is
  // refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return fail("single_instance", "the runtime folder " + dir.string() + " is not private to this user");
  return {};
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The array must also hold the terminating null, so a path exactly as long as the array is
  // already too long.
  if (path.native().size() >= sizeof(addr.sun_path))
    return fail("single_instance", "the runtime folder path is too long for a socket: " + path.string());
  std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
  return addr;
}

bool wait_fd(int fd, short events, Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A remainder under one millisecond truncates to 0 and counts as expired. A negative timeout
  // must not reach poll(), which would then wait without limit.
  if (left <= 0) return false;
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, static_cast<int>(left)) == 1;
}

// The second launch: connect (the instance may still be binding), send one line, await the ack.
void hand_over(const sockaddr_un& addr, const std::string& message, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // Each attempt uses a new socket, and a failed connect is retried after 50 ms until the
    // deadline.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    std::size_t sent = 0;
    while (sent < message.size() && wait_fd(fd, POLLOUT, deadline)) {
      // A send may take only part of the message, so sent marks where the next one resumes.
      // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
      ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    char ack[8];
    // The reply is not examined: an ack, a closed connection and a timeout all end the hand-over
    // the same way.
    if (sent == message.size() && wait_fd(fd, POLLIN, deadline)) (void)::recv(fd, ack, sizeof(ack), 0);
    ::close(fd);
    return;
  }
}

bool peer_is_this_user(int fd) {
  // The kernel supplies these credentials for the connected peer; they are not part of what the
  // peer sends.
  ucred cred{};
  socklen_t len = sizeof(cred);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Reads the hand-over line (its content is not used) within a short time.
bool read_handover(int fd) {
  // One deadline covers the whole line, not each read, so a peer that sends byte by byte cannot
  // keep serve() here much beyond two seconds.
  auto deadline = Clock::now() + std::chrono::seconds(2);
  std::string line;
  char buf[4096];
  while (line.size() < max_handover_bytes && wait_fd(fd, POLLIN, deadline)) {
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    // Zero means the peer closed its end before sending a newline, so the line is incomplete.
    if (n <= 0) return false;
    line.append(buf, static_cast<std::size_t>(n));
    if (line.find('\n') != std::string::npos) return true;
  }
  return false;
}

}  // namespace

struct InstanceClaimer {
  static Result<InstanceClaim> claim(const std::filesystem::path& dir, std::string_view identifier,
                                     std::function<void()> on_second, std::chrono::milliseconds wait,
                                     const std::vector<std::string>& args) {
    // Fixed once at the start, so connecting, sending and awaiting the ack share one time budget.
    auto deadline = Clock::now() + wait;
    VELMAR_CHECK(ensure_private_dir(dir));
    auto socket_path = dir / (std::string(identifier) + ".sock");
    VELMAR_TRY(sockaddr_un addr, socket_address(socket_path));
    auto lock_path = dir / (std::string(identifier) + ".lock");
    // A flock belongs to the open file, so a child program that inherited the descriptor would
    // keep the lock after this process ends; O_CLOEXEC prevents that.
    int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return fail("single_instance", "the instance lock cannot be opened: " + errno_text());
    // LOCK_NB makes a held lock fail at once instead of blocking. The kernel drops the lock when
    // its holder dies, so a lock file left on disk does not block the next launch.
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(lock_fd);
      std::error_code ec;
      nlohmann::json message{{"args", args}, {"cwd", std::filesystem::current_path(ec).string()}};
      // The replace handler keeps dump() from throwing on arguments that are not valid UTF-8.
      // Newlines inside strings are escaped, so the one appended here is the only one and ends the
      // message.
      hand_over(addr, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", deadline);
      return InstanceClaim{};
    }
    // The lock is ours: a socket file left by an instance that died is stale.
    ::unlink(socket_path.c_str());
    int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd < 0 || ::bind(listen_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(listen_fd, 8) != 0) {
      // The text is built before the close calls, which may change errno.
      std::string error = "the instance socket cannot be opened: " + errno_text();
      if (listen_fd >= 0) ::close(listen_fd);
      ::close(lock_fd);
      return fail("single_instance", error);
    }
    return InstanceClaim{std::unique_ptr<SingleInstance>(
        new SingleInstance(lock_fd, listen_fd, std::move(socket_path), std::move(on_second)))};
  }
};

SingleInstance::SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path,
                               std::function<void()> on_second)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)), on_second_(std::move(on_second)) {
  thread_ = std::thread([this] { serve(); });
}

// The lock is released last: while it is held, no new instance can bind its own socket file at
// this path and lose it to the unlink.
SingleInstance::~SingleInstance() {
  ::shutdown(listen_fd_, SHUT_RDWR);  // wakes the blocked accept
  // Waits for a callback in progress, so on_second must not itself wait for the thread that
  // destroys this object.
  thread_.join();
  ::unlink(socket_path_.c_str());
  ::close(listen_fd_);
  ::close(lock_fd_);
}

void SingleInstance::serve() {
  for (;;) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call or a peer that left early is no reason to stop; other errors, such as
      // the one after the destructor's shutdown, end the thread.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (peer_is_this_user(fd) && read_handover(fd)) {
      on_second_();
      (void)::send(fd, handover_ack.data(), handover_ack.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
  }
}

Result<InstanceClaim> claim_instance(const std::filesystem::path& runtime_dir, std::string_view identifier,
                                     std::function<void()> on_second, std::chrono::milliseconds wait,
                                     const std::vector<std::string>& args) {
  return InstanceClaimer::claim(runtime_dir, identifier, std::move(on_second), wait, args);
}

}  // namespace velmar::app
