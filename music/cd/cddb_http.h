// One CDDB command over HTTP, as freedb servers answer it:
//
//   GET <path>?cmd=<command, blanks as +>&hello=<user>+<host>+virelo+1&proto=6 HTTP/1.0
//   UserAgent:  Virelo/1
//
// The HTTP status must be 200; the first line of the body is the CDDB
// status line, whose three-digit code is judged by the caller; the lines
// after it follow. Every wait is bounded: 20 seconds (machine time) without
// a byte end the command, so do two minutes in all (a server that drips
// its answer), and so does the stop flag, looked at every 100 ms.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace virelo {

struct CddbServer {
  std::string host = "gnudb.gnudb.org";
  int port = 80;
  std::string path = "/~cddb/cddb.cgi";
  std::string identity = "virelo@kl570.invalid";  // user@host; the @ is sent as +
};

constexpr int kCddbProtocolLevel = 6;
constexpr const char* kCddbClientName = "virelo";
constexpr const char* kCddbClientVersion = "1";
constexpr unsigned kCddbSilenceMs = 20000;
constexpr unsigned kCddbCommandMs = 120000;
// An answer longer than this, or a line longer than kCddbMaxLine, is garbage.
constexpr std::size_t kCddbMaxAnswer = 1u << 20;
constexpr std::size_t kCddbMaxLine = 4096;

struct CddbAnswer {
  bool ok = false;           // HTTP 200 and a status line came
  int code = 0;              // the CDDB status code, 0 when the line had none
  std::string statusLine;
  std::vector<std::string> lines;  // the lines after the status line
  std::string failure;       // why not ok
};

// The request URL's path and query for a command.
std::string CddbRequestTarget(const CddbServer& server, const std::string& command);
CddbAnswer RunCddbCommand(const CddbServer& server, const std::string& command, const std::atomic<bool>& stop);

// The freedb server of the installation: [FREEDB] SERVER (host or
// host:port), PORT, HELLO (user@host) of config.ini beside the program.
CddbServer CddbServerOfInstallation();
// "host" or "host:port" over a server.
bool ParseServerAddress(const std::string& text, CddbServer& server);

}  // namespace virelo
