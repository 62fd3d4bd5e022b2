/*
 * Runs one CDDB command as an HTTP GET through libcurl and splits the body into a status line and
 * the lines after it. RunCddbCommand drives a curl multi handle in a loop so that it can check the
 * stop flag, a silence limit and an overall deadline between polls. The write callback collects
 * the body into a Transfer and records when the last bytes came. CddbServerOfInstallation reads
 * the server and hello identity from config.ini, checking the SERVER entry with
 * ParseServerAddress.
 */
#include "music/cd/cddb_http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "music/core/file_utils.h"
#include "music/core/language_config.h"
#include "platform/win/machine.h"
#include "platform/win/profile.h"
#include "platform/win/system.h"

namespace virelo {
namespace {

// Shared by the loop and the write callback: each chunk resets lastByteAt, which the loop's
// silence check reads.
struct Transfer {
  std::string body;
  bool tooLong = false;
  win::DWORD lastByteAt = 0;
};

std::size_t received(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  t->lastByteAt = win::GetTickCount();
  // Returning less than n makes libcurl abort with a write error; tooLong lets the caller report
  // the size instead of that error.
  if (t->body.size() + n > kCddbMaxAnswer) {
    t->tooLong = true;
    return 0;  // ends the transfer
  }
  t->body.append(data, n);
  return n;
}

std::string plusForBlanks(std::string s) {
  for (char& c : s)
    if (c == ' ') c = '+';
  return s;
}

// Gives 0 unless the line starts with three digits followed by its end, a blank or a dash: "210
// rock" gives 210, "21x" gives 0.
int codeOf(const std::string& line) {
  if (line.size() < 3) return 0;
  for (int i = 0; i < 3; ++i)
    if (line[static_cast<std::size_t>(i)] < '0' || line[static_cast<std::size_t>(i)] > '9') return 0;
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return 0;
  return std::atoi(line.substr(0, 3).c_str());
}

}  // namespace

std::string CddbRequestTarget(const CddbServer& server, const std::string& command) {
  std::string hello = server.identity;
  for (char& c : hello)
    if (c == '@') c = '+';
  // "user@host" is sent as "user+host", so the query reads hello=user+host+virelo+1.
  return server.path + "?cmd=" + plusForBlanks(command) + "&hello=" + plusForBlanks(hello) + "+" + kCddbClientName + "+" +
         kCddbClientVersion + "&proto=" + std::to_string(kCddbProtocolLevel);
}

CddbAnswer RunCddbCommand(const CddbServer& server, const std::string& command, const std::atomic<bool>& stop) {
  static std::once_flag init;
  // libcurl's global initialisation is not thread-safe, so it runs once per process however many
  // commands start.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CddbAnswer answer;
  Transfer transfer;
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!easy || !multi) {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    answer.failure = "no HTTP client";
    return answer;
  }
  std::string url = "http://" + server.host + ":" + std::to_string(server.port) + CddbRequestTarget(server, command);
  curl_slist* headers = nullptr;
  // "Accept:" with no value removes libcurl's default Accept header.
  headers = curl_slist_append(headers, "Accept:");
  headers = curl_slist_append(headers, (std::string("UserAgent:  Virelo/") + kCddbClientVersion).c_str());
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 32768L);
  // Only plain http is allowed for this transfer.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &received);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_multi_add_handle(multi, easy);

  // Machine time: a simulated machine's scale shortens the silence too.
  double scale = win::CurrentMachine().settings().timeScale;
  // At scale 1 the loop wakes every 100 ms and at scale 0.1 every 10 ms; a non-positive scale
  // counts as 1, and the step is never below 1 ms.
  int stepMs = std::max(1, static_cast<int>(100 * (scale > 0 ? scale : 1)));
  transfer.lastByteAt = win::GetTickCount();
  const win::DWORD startedAt = transfer.lastByteAt;
  int running = 1;
  CURLcode result = CURLE_OK;
  bool stopped = false, silent = false, endless = false;
  while (running) {
    // Perform comes before the checks, so a transfer that completes on this step is collected
    // rather than reported as stopped or silent.
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (!running) break;
    if (stop.load()) {
      stopped = true;
      break;
    }
    // Unsigned DWORD subtraction keeps the elapsed time right across a GetTickCount wraparound.
    if (win::GetTickCount() - transfer.lastByteAt >= kCddbSilenceMs) {
      silent = true;
      break;
    }
    if (win::GetTickCount() - startedAt >= kCddbCommandMs) {
      endless = true;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, stepMs, nullptr);
  }
  // Only a completed transfer leaves a done message; after an early break, result stays CURLE_OK.
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
    if (msg->msg == CURLMSG_DONE) result = msg->data.result;
  // The status is read before the handles are freed; it stays 0 when no response arrived.
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  curl_slist_free_all(headers);

  if (stopped) return answer.failure = "stopped", answer;
  if (silent) return answer.failure = "the server went silent", answer;
  if (endless) return answer.failure = "the answer did not end in time", answer;
  // tooLong is checked before the curl result, which would otherwise only report the aborted
  // write.
  if (transfer.tooLong) return answer.failure = "the answer is too long", answer;
  if (result != CURLE_OK) return answer.failure = curl_easy_strerror(result), answer;
  if (status != 200) return answer.failure = "HTTP status " + std::to_string(status), answer;

  std::size_t at = 0;
  bool first = true;
  const std::string& body = transfer.body;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    if (end == std::string::npos) end = body.size();
    std::string line;
    for (std::size_t i = at; i < end; ++i)
      if (body[i] != '\r') line += body[i];
    // A body ending in a newline yields no empty last line, and a last line without a newline is
    // still taken.
    at = end + 1;
    if (line.size() > kCddbMaxLine) return answer.failure = "a line of the answer is too long", answer;
    if (first) {
      answer.statusLine = line;
      answer.code = codeOf(line);
      first = false;
    } else {
      answer.lines.push_back(std::move(line));
    }
  }
  // Only an empty body leaves first set.
  if (first) return answer.failure = "the answer has no status line", answer;
  answer.ok = true;
  return answer;
}

bool ParseServerAddress(const std::string& text, CddbServer& server) {
  std::string host = text;
  int port = server.port;
  // The last colon splits host from port: "host:8880" gives 8880, and "host" keeps the server's
  // port.
  std::size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    std::string digits = text.substr(colon + 1);
    // Up to five digits pass this step, and the range check below refuses values like 99999.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::atoi(digits.c_str());
  }
  if (host.empty() || port < 1 || port > 65535 || host.find_first_of(" /?#@") != std::string::npos) return false;
  // The server is changed only on success, so a refused address leaves it as it was.
  server.host = host;
  server.port = port;
  return true;
}

CddbServer CddbServerOfInstallation() {
  CddbServer server;
  std::string ini = ConfigIniPath(programFolder());
  char value[256] = {};
  win::GetPrivateProfileStringA("FREEDB", "SERVER", "", value, sizeof value, ini.c_str());
  // Parsing into a copy keeps the default host and port when the SERVER entry is refused.
  CddbServer configured = server;
  if (value[0] && ParseServerAddress(value, configured)) server = configured;
  win::GetPrivateProfileStringA("FREEDB", "PORT", "", value, sizeof value, ini.c_str());
  if (value[0]) {
    int port = std::atoi(value);
    // A valid PORT overrides a port given in SERVER; a non-numeric value (atoi gives 0) or an
    // out-of-range one is ignored.
    if (port > 0 && port <= 65535) server.port = port;
  }
  win::GetPrivateProfileStringA("FREEDB", "HELLO", "", value, sizeof value, ini.c_str());
  if (value[0]) server.identity = value;
  return server;
}

}  // namespace virelo
