#include "platform/win/internet.h"

#include <fstream>
#include <sstream>
#include <string>

namespace win {

BOOL InternetGetConnectedState(LPDWORD lpdwFlags, DWORD) {
  // /proc/net/route: a line whose destination is 00000000 is a default route.
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // the column names
  bool connected = false;
  while (!connected && std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string interface, destination;
    fields >> interface >> destination;
    connected = destination == "00000000" && interface != "lo";
  }
  if (lpdwFlags) *lpdwFlags = connected ? INTERNET_CONNECTION_LAN : 0;
  return connected ? TRUE : FALSE;
}

}  // namespace win
