// Every installed public header compiles on its own in a C++ host, and the ports' C++
// interface links from the installed library.
#include <palvex/json_parser.h>
#include <palvex/palvex.h>
#include <palvex/port.h>
#include <palvex/ports/device_file_port.h>
#include <palvex/ports/port_open.h>
#include <palvex/ports/serial_port.h>
#include <palvex/ports/tcp_port.h>
#include <palvex/ports/trace_port.h>
#include <palvex/version.h>

#include <cstdio>
#include <string>

int main() {
  std::string error;
  const palvex::ports::PortPtr port = palvex::ports::OpenPort("no-such-kind:", &error);
  if (port || error.empty()) {
    std::fprintf(stderr, "an unknown address was not refused in words\n");
    return 1;
  }
  std::printf("palvex %s\n", PALVEX_VERSION_STRING);
  return 0;
}
