// A freedb server on the loopback interface for the tests: it records each
// request as it came and answers from a script, one step per connection.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cdtest {

struct ServerStep {
  enum Kind {
    Answer,          // "HTTP/1.0 <status>" with the body, then close
    Garbage,         // a line that is not HTTP, then close
    EndlessLine,     // a 200 answer whose body is one line that never ends
    HalfThenSilent,  // a 200 answer cut in the middle, the connection kept open and quiet
    Silent,          // reads the request and never answers
    Drip,            // a 200 answer, then a byte every 5 seconds of machine time, never ending
  };
  ServerStep(Kind k = Answer, std::string b = {}, int s = 200) : kind(k), body(std::move(b)), status(s) {}
  Kind kind;
  std::string body;
  int status;
};

class CddbFixtureServer {
 public:
  explicit CddbFixtureServer(std::vector<ServerStep> script);
  ~CddbFixtureServer();
  int port() const { return port_; }
  std::vector<std::string> requests();

 private:
  void serve();
  void answer(int fd, const ServerStep& step);

  std::vector<ServerStep> script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The body of an answer: CDDB lines joined with CR LF.
std::string CddbBody(const std::vector<std::string>& lines);

}  // namespace cdtest
