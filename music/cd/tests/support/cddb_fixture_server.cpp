/*
 * Runs a loopback HTTP server on its own thread and handles one connection at a time. serve
 * accepts a client and reads until the blank line that ends the headers, or until the client
 * leaves or stays quiet for 2 s. It records the request under the mutex and answers with the next
 * script step; connections past the end of the script get a 404 Answer. requests() copies the
 * record under the same mutex, so a test can read it while the thread runs.
 */
#include "music/cd/tests/support/cddb_fixture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace cdtest {
namespace {

void sendAll(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // MSG_NOSIGNAL turns a write to a closed client into an error instead of SIGPIPE. An error or
    // a zero count ends the send quietly.
    ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// Waits for up to `ms` while the client keeps the connection; false once it left.
bool clientStays(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  // A timeout or a poll error counts as the client still being there. When data is readable,
  // peeking one byte leaves it for the next recv, and a result of 0 means the client closed.
  if (::poll(&p, 1, ms) <= 0) return true;
  char b;
  return ::recv(fd, &b, 1, MSG_PEEK) > 0;
}

}  // namespace

std::string CddbBody(const std::vector<std::string>& lines) {
  std::string body;
  for (const std::string& l : lines) body += l + "\r\n";
  return body;
}

CddbFixtureServer::CddbFixtureServer(std::vector<ServerStep> script) : script_(std::move(script)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  // The address port is zero, so the kernel picks a free port, which getsockname reads back into
  // a. The backlog is 8 connections.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
    throw std::runtime_error("no loopback server");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { serve(); });
}

CddbFixtureServer::~CddbFixtureServer() {
  // serve polls every 50 ms and each waiting step checks stop_, so join returns shortly after
  // this.
  stop_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

std::vector<std::string> CddbFixtureServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void CddbFixtureServer::serve() {
  for (std::size_t step = 0; !stop_;) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout is what lets the loop notice stop_ while no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string request;
    char buf[1024];
    // Reading stops at the end of the headers, so a request body is never read. A client that
    // sends nothing for 2 s is recorded with what arrived so far.
    while (request.find("\r\n\r\n") == std::string::npos && clientStays(fd, 2000)) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    // The step advances once per connection, even when the recorded request is empty.
    answer(fd, step < script_.size() ? script_[step] : ServerStep{ServerStep::Answer, "", 404});
    ++step;
    ::close(fd);
  }
}

void CddbFixtureServer::answer(int fd, const ServerStep& s) {
  // Status 200 gets the reason " OK"; any other status gets " Error".
  const std::string head = "HTTP/1.0 " + std::to_string(s.status) + (s.status == 200 ? " OK" : " Error") +
                           "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n";
  switch (s.kind) {
    case ServerStep::Answer: sendAll(fd, head + s.body); return;
    case ServerStep::Garbage: sendAll(fd, "SSH-2.0-OpenSSH_9.2\r\n" + s.body); return;
    case ServerStep::EndlessLine: {
      sendAll(fd, head + "200 rock 1f032003 ");
      std::string run(16384, 'x');
      // At most 256 runs of 16384 bytes are sent, which is 4 MiB. The send ends early when the
      // client leaves, since a wait of 0 checks without blocking.
      for (int i = 0; i < 256 && !stop_ && clientStays(fd, 0); ++i) sendAll(fd, run);
      return;
    }
    case ServerStep::HalfThenSilent:
      sendAll(fd, head + s.body);
      while (!stop_ && clientStays(fd, 50)) {
      }
      return;
    case ServerStep::Drip:
      sendAll(fd, head + "200 rock 1f032003 ");
      // 5 seconds at the tests' scale of 1/50.
      while (!stop_ && clientStays(fd, 100)) sendAll(fd, "x");
      return;
    case ServerStep::Silent:
      while (!stop_ && clientStays(fd, 50)) {
      }
      return;
  }
}

}  // namespace cdtest
