/*
 * Checks for a working connection by resolving a host and sending a small HTTP request to its
 * addresses in turn until one begins an HTTP reply. Sockets are non-blocking and waits go through
 * poll, so one deadline bounds all the attempts together; name resolution comes before it starts.
 */
#include "engine/platform/web_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace engine {

namespace {

using Wall = std::chrono::steady_clock;

// A reserved, permanently published page: no product of ours depends on it staying up.
constexpr const char* kHost = "example.com";
constexpr const char* kPort = "80";
constexpr auto kTimeout = std::chrono::seconds(2);

// Owns the descriptor. A copy would close the same number twice, perhaps after it had been given
// to something else.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits for `events` on fd until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, Wall::time_point deadline) {
  for (;;) {
    // Recomputed on each pass, so a poll interrupted by a signal does not extend the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Wall::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r > 0) return (p.revents & events) != 0;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool TryAddress(const addrinfo& address, Wall::time_point deadline) {
  Socket s(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol));
  if (s.fd() < 0) return false;

  if (::connect(s.fd(), address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return false;
    if (!WaitFor(s.fd(), POLLOUT, deadline)) return false;
    // Writable only means the connect has finished; SO_ERROR tells whether it succeeded or was,
    // say, refused.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }

  const std::string request = std::string("HEAD / HTTP/1.0\r\nHost: ") + kHost + "\r\nConnection: close\r\n\r\n";
  size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that could
    // end the process.
    const ssize_t n = ::send(s.fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!WaitFor(s.fd(), POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }

  // The reply has started once its status line begins to arrive; the rest is not read.
  char reply[5];
  size_t got = 0;
  // The five bytes may come in pieces, such as 2 and then 3. A peer that closes earlier makes recv
  // return 0, which counts as failure.
  while (got < sizeof reply) {
    if (!WaitFor(s.fd(), POLLIN, deadline)) return false;
    const ssize_t n = ::recv(s.fd(), reply + got, sizeof reply - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      continue;
    } else {
      return false;
    }
  }
  // The status code is not looked at, so a 404 or 500 also counts as a reply.
  return std::memcmp(reply, "HTTP/", sizeof reply) == 0;
}

}  // namespace

bool ProbeWebPage() {
  try {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (::getaddrinfo(kHost, kPort, &hints, &raw) != 0 || !raw) return false;
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> found(raw, ::freeaddrinfo);

    // Shared by all addresses: if the first uses 1.5 seconds, the rest have 0.5 between them.
    const auto deadline = Wall::now() + kTimeout;
    for (const addrinfo* a = found.get(); a; a = a->ai_next)
      if (TryAddress(*a, deadline)) return true;
    return false;
  } catch (...) {
    return false;
  }
}

}  // namespace engine
